// The cost of a dispatch point: idle (one flag test), and with a press to dispatch.
#include <benchmark/benchmark.h>

#include "services/keyboard.h"

namespace {

void armAll(services::Keyboard& keyboard, int& runs) {
  for (int t = services::kFirstTrap; t <= services::kLastTrap; ++t) {
    keyboard.armKeyTrap(t);
    keyboard.bindKeyHandler(t, [&runs] { ++runs; });
  }
}

// The game passes a dispatch point before every step; nearly all of them find nothing to do.
void idleDispatchPoint(benchmark::State& state) {
  services::NullHost host;
  services::EmulatedClock clock{host};
  services::Keyboard keyboard{clock};
  int runs = 0;
  armAll(keyboard, runs);
  for (auto _ : state) {
    keyboard.pollEvents();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  if (runs != 0) state.SkipWithError("a handler ran without a press");
}
BENCHMARK(idleDispatchPoint);

// A trapped press recorded and its handler run at the next dispatch point.
void pressAndDispatch(benchmark::State& state) {
  services::NullHost host;
  services::EmulatedClock clock{host};
  services::Keyboard keyboard{clock};
  int runs = 0;
  armAll(keyboard, runs);
  for (auto _ : state) {
    keyboard.recordScanByte(services::scan::kLeft);
    keyboard.recordScanByte(services::scan::kLeft | services::scan::kBreakBit);
    keyboard.pollEvents();
  }
  state.SetItemsProcessed(state.iterations());
  if (runs != static_cast<int>(state.iterations())) state.SkipWithError("a press was lost");
}
BENCHMARK(pressAndDispatch);

}  // namespace
