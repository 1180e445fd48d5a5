// The cost of a dispatch point: idle (one flag test), and with a press to dispatch.
#include <benchmark/benchmark.h>

#include "services/keyboard.h"

namespace {

// A keyboard with every trap armed and bound to a handler that counts its runs.
struct ArmedKeyboard {
  ArmedKeyboard() {
    for (int t = services::kFirstTrap; t <= services::kLastTrap; ++t) {
      keyboard.armKeyTrap(t);
      keyboard.bindKeyHandler(t, [this] { ++runs; });
    }
  }
  services::NullHost host;
  services::EmulatedClock clock{host};
  services::Keyboard keyboard{clock};
  int runs = 0;
};

// The game passes a dispatch point before every step; nearly all of them find nothing to do.
void idleDispatchPoint(benchmark::State& state) {
  ArmedKeyboard armed;
  services::Keyboard& keyboard = armed.keyboard;
  for (auto _ : state) {
    keyboard.pollEvents();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  if (armed.runs != 0) state.SkipWithError("a handler ran without a press");
}
BENCHMARK(idleDispatchPoint);

// A trapped press recorded and its handler run at the next dispatch point.
void pressAndDispatch(benchmark::State& state) {
  ArmedKeyboard armed;
  services::Keyboard& keyboard = armed.keyboard;
  for (auto _ : state) {
    keyboard.recordScanByte(services::scan::kLeft);
    keyboard.recordScanByte(services::scan::kLeft | services::scan::kBreakBit);
    keyboard.pollEvents();
  }
  state.SetItemsProcessed(state.iterations());
  if (armed.runs != static_cast<int>(state.iterations())) state.SkipWithError("a press was lost");
}
BENCHMARK(pressAndDispatch);

}  // namespace
