// Fuzzes whole headless games with key presses taken from the input: after every move of the
// clock the game's state must keep its invariants (tests/soak/game_invariants.h), and the run must
// end normally or at its time limit, never with a run-time error.
//
// Input: pairs of bytes, a delay (times 4 ms after the previous press) and a key: one of the
// game's keys or of the others (tests/soak/key_presses.h), or, from F0h up, the byte after the
// pair sent alone as a raw scan-code byte. A run stops 2 s after the last press, or at 60 s.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/headless/simulation.h"
#include "tests/soak/game_invariants.h"
#include "tests/soak/key_presses.h"

namespace {

using host::common::KeyEvent;
using services::EmulatedNs;

constexpr EmulatedNs kDelayUnitNs = 4 * services::kNsPerMs;
constexpr EmulatedNs kTailNs = 2 * services::kNsPerSecond;
constexpr EmulatedNs kLongestRunNs = 60 * services::kNsPerSecond;
constexpr std::uint8_t kFirstRawKey = 0xF0;

// Every key a byte can name: the game's keys, the others, and the quit key in both cases.
std::vector<std::vector<std::uint8_t>> namedPresses() {
  std::vector<std::vector<std::uint8_t>> presses;
  for (const std::string_view key : invariants::kArrowKeys)
    presses.push_back(invariants::pressBytes(key));
  presses.push_back(invariants::pressBytes("f1"));
  presses.push_back(invariants::pressBytes("f1"));
  for (const std::string_view key : invariants::kOtherKeys)
    presses.push_back(invariants::pressBytes(key));
  presses.push_back(invariants::pressBytes("q"));
  presses.push_back(invariants::pressBytes("Q"));
  for (const auto& bytes : presses)
    fuzz::require(!bytes.empty(), "the key script lost one of its key names");
  return presses;
}

std::vector<host::common::KeyEvent> pressesFrom(std::span<const std::uint8_t> input) {
  static const std::vector<std::vector<std::uint8_t>> presses = namedPresses();
  std::vector<host::common::KeyEvent> events;
  EmulatedNs atNs = 0;
  for (std::size_t i = 0; i + 1 < input.size(); i += 2) {
    atNs += input[i] * kDelayUnitNs;
    const std::uint8_t key = input[i + 1];
    if (key >= kFirstRawKey) {
      if (i + 2 >= input.size()) break;
      events.push_back({atNs, {input[i + 2]}});
      ++i;
    } else {
      events.emplace_back(atNs, host::common::ScanBytes(presses[key % presses.size()]));
    }
  }
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  host::headless::SimulationOptions options;
  options.keys = pressesFrom({data, size});
  const EmulatedNs lastPressNs = options.keys.empty() ? 0 : options.keys.back().atNs;
  options.untilNs = std::min(lastPressNs + kTailNs, kLongestRunNs);

  host::headless::Simulation simulation(std::move(options));
  invariants::GameInvariants invariants;
  simulation.setObserver([&invariants](const host::headless::Simulation& sim) {
    if (const auto broken = invariants.check(sim.state())) {
      std::fprintf(stderr, "at %lld ns: %s\n", static_cast<long long>(sim.nowNs()),
                   broken->c_str());
      fuzz::require(false, "a game invariant");
    }
  });
  const host::common::RunEnd outcome = simulation.run();
  if (outcome.kind == host::common::EndKind::error)
    std::fprintf(stderr, "run-time error: %s\n", outcome.message.c_str());
  fuzz::require(outcome.kind != host::common::EndKind::error, "a run-time error");
  if (outcome.kind == host::common::EndKind::exit)
    fuzz::require(outcome.exitCode == 0, "the program ended with a non-zero exit code");
  return 0;
}
