// How fast the headless host plays: a whole scripted game as a multiple of real time, and the
// wall-clock cost of one missile step.
#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "host/headless/key_script.h"
#include "host/headless/simulation.h"

namespace {

using host::common::EndKind;
using host::common::KeyEvent;
using host::common::RunEnd;
using host::headless::Simulation;
using host::headless::SimulationOptions;
using services::EmulatedNs;
using services::kNsPerSecond;

// A game without interceptions lasts a minute or two; this only stops a game that never ends.
constexpr EmulatedNs kWholeGameLimitNs = 900 * kNsPerSecond;
constexpr int kScriptHundredthsPerSlot = 25;

// Both title screens pass at once (the presses wait in the keyboard buffer until each key wait).
constexpr const char* kTitleKeys = "0.1:space 0.2:space ";

// A player who keeps moving the cursor and fires every two seconds, and who answers "n" at the
// game-over question within half a second: an "n" every half second, which the main loop reads
// and drops while the game is on.
std::string wholeGameScript() {
  constexpr const char* kPattern[] = {"n", "left", "n", "f1",   "n", "right", "n", "up",
                                      "n", "f1",   "n", "down", "n", "right", "n", "left"};
  constexpr int kPatternLength = sizeof kPattern / sizeof kPattern[0];
  constexpr int kLastHundredths = static_cast<int>(kWholeGameLimitNs / (kNsPerSecond / 100));
  std::string script = kTitleKeys;
  int slot = 0;
  for (int hundredths = 100; hundredths < kLastHundredths; hundredths += kScriptHundredthsPerSlot) {
    const int fraction = hundredths % 100;
    script += std::to_string(hundredths / 100) + (fraction < 10 ? ".0" : ".") +
              std::to_string(fraction) + ":" + kPattern[slot % kPatternLength] + " ";
    ++slot;
  }
  return script;
}

std::vector<host::common::KeyEvent> keysOf(const std::string& script) {
  auto parsed = host::headless::parseKeyScript(script);
  if (auto* error = std::get_if<host::headless::KeyScriptError>(&parsed)) {
    throw std::invalid_argument(error->message);
  }
  return std::get<std::vector<host::common::KeyEvent>>(std::move(parsed));
}

SimulationOptions optionsFor(std::vector<host::common::KeyEvent> keys, EmulatedNs untilNs) {
  SimulationOptions options;
  options.keys = std::move(keys);
  options.untilNs = untilNs;
  return options;
}

double secondsOf(EmulatedNs ns) {
  return static_cast<double>(ns) / static_cast<double>(kNsPerSecond);
}

struct TimedRun {
  RunEnd outcome;
  double wallSeconds = 0;
};

// Builds the machine and plays, timing both: a fresh machine is part of every run.
TimedRun timedRun(const std::vector<host::common::KeyEvent>& keys, EmulatedNs untilNs) {
  SimulationOptions options = optionsFor(keys, untilNs);
  const auto start = std::chrono::steady_clock::now();
  Simulation simulation(std::move(options));
  const RunEnd outcome = simulation.run();
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  return TimedRun{outcome, wall.count()};
}

std::string describe(const RunEnd& outcome) {
  const char* reason = outcome.kind == EndKind::until  ? "at the time limit"
                       : outcome.kind == EndKind::exit ? "by the program's end"
                                                       : "by a run-time error";
  std::string text = std::string("stopped ") + reason + " after " +
                     std::to_string(secondsOf(outcome.atNs)) + " emulated s";
  if (!outcome.message.empty()) text += std::string(": ") + outcome.message;
  return text;
}

void BM_WholeGame(benchmark::State& state) {
  const std::vector<host::common::KeyEvent> keys = keysOf(wholeGameScript());
  double emulatedSeconds = 0;
  double wallSeconds = 0;
  for (auto _ : state) {
    const TimedRun run = timedRun(keys, kWholeGameLimitNs);
    if (run.outcome.kind != EndKind::exit) {
      const std::string why =
          std::string("the scripted game did not end with its answer: ") + describe(run.outcome);
      state.SkipWithError(why.c_str());
      break;
    }
    emulatedSeconds += secondsOf(run.outcome.atNs);
    wallSeconds += run.wallSeconds;
  }
  if (wallSeconds <= 0) return;
  state.counters["emulated_s"] =
      benchmark::Counter(emulatedSeconds, benchmark::Counter::kAvgIterations);
  state.counters["x_real_time"] = emulatedSeconds / wallSeconds;
}
BENCHMARK(BM_WholeGame)->Unit(benchmark::kMillisecond);

// The title keys and then nothing for ten minutes: the game plays itself out and waits at the
// play-again question, which costs nothing once the wait skips ahead to the time limit.
void BM_IdleAtTheQuestion(benchmark::State& state) {
  constexpr EmulatedNs kRunNs = 600 * kNsPerSecond;
  const std::vector<host::common::KeyEvent> keys = keysOf(kTitleKeys);
  double wallSeconds = 0;
  for (auto _ : state) {
    const TimedRun run = timedRun(keys, kRunNs);
    if (run.outcome.kind != EndKind::until) {
      state.SkipWithError(("the run did not wait to the limit: " + describe(run.outcome)).c_str());
      break;
    }
    wallSeconds += run.wallSeconds;
  }
  if (wallSeconds <= 0) return;
  state.counters["x_real_time"] =
      static_cast<double>(state.iterations()) * secondsOf(kRunNs) / wallSeconds;
}
BENCHMARK(BM_IdleAtTheQuestion)->Unit(benchmark::kMillisecond);

// Missile steps are counted as the moves of the missile down the sky: spawns put it higher, and
// without a player nothing else moves it.
int missileStepsUntil(const std::vector<host::common::KeyEvent>& keys, EmulatedNs untilNs) {
  Simulation simulation(optionsFor(keys, untilNs));
  int steps = 0;
  float lastMissileY = 0;
  simulation.setObserver([&](const Simulation& observed) {
    const float missileY = observed.state().missileY;
    if (missileY > lastMissileY) ++steps;
    lastMissileY = missileY;
  });
  simulation.run();
  return steps;
}

// Play runs by itself after the title: a run to 20 s minus a run to 10 s is ten seconds of
// missile steps, with the explosions of the impacts that fall in between.
void BM_MissileStep(benchmark::State& state) {
  constexpr EmulatedNs kEarlierNs = 10 * kNsPerSecond;
  constexpr EmulatedNs kLaterNs = 20 * kNsPerSecond;
  const std::vector<host::common::KeyEvent> keys = keysOf(kTitleKeys);
  const int steps = missileStepsUntil(keys, kLaterNs) - missileStepsUntil(keys, kEarlierNs);
  if (steps <= 0) {
    state.SkipWithError("no missile steps between 10 s and 20 s: the game does not play");
    return;
  }
  double wallSeconds = 0;
  for (auto _ : state) {
    const TimedRun earlier = timedRun(keys, kEarlierNs);
    const TimedRun later = timedRun(keys, kLaterNs);
    if (later.outcome.kind != EndKind::until) {
      const std::string why = std::string("the game ended before 20 s: ") + describe(later.outcome);
      state.SkipWithError(why.c_str());
      break;
    }
    const double between =
        later.wallSeconds > earlier.wallSeconds ? later.wallSeconds - earlier.wallSeconds : 0.0;
    state.SetIterationTime(between);
    wallSeconds += between;
  }
  if (wallSeconds <= 0) return;
  const double iterations = static_cast<double>(state.iterations());
  state.counters["missile_steps"] = steps;
  state.counters["ns_per_missile_step"] = wallSeconds * 1e9 / (iterations * steps);
  state.counters["x_real_time"] = iterations * secondsOf(kLaterNs - kEarlierNs) / wallSeconds;
}
BENCHMARK(BM_MissileStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
