// Turns a headless run into a replay and back, and compares a replayed run with its recording.
#include "host/headless/session_replay.h"

#include <algorithm>
#include <cassert>

#include "host/headless/session_hash.h"

namespace host::headless {

Replay sessionReplay(std::uint32_t startHundredths, std::vector<ScriptedKeyEvent> keys,
                     services::EmulatedNs endNs, SessionEnd end, const services::Screen& screen,
                     const game::GameState& state) {
  Replay replay;
  replay.startHundredths = startHundredths;
  replay.keys = std::move(keys);
  replay.endNs = endNs;
  replay.end = end;
  replay.screenHash = screenHash(screen);
  replay.stateHash = stateHash(state);
  return replay;
}

Replay replayOfRun(const SimulationOptions& options, const Simulation& simulation,
                   const RunOutcome& outcome) {
  assert(outcome.stop != StopReason::error);
  // The clock hands out every key due by its last move, which is the stop: the keys after it
  // never reached the game.
  std::vector<ScriptedKeyEvent> delivered;
  for (const ScriptedKeyEvent& key : options.keys) {
    if (key.atNs > outcome.emulatedNs) break;
    delivered.push_back(key);
  }
  const SessionEnd end = outcome.stop == StopReason::exit ? SessionEnd::exit : SessionEnd::until;
  return sessionReplay(options.startHundredths, std::move(delivered), outcome.emulatedNs, end,
                       simulation.screen(), simulation.state());
}

SimulationOptions replayOptions(const Replay& replay) {
  SimulationOptions options;
  options.startHundredths = replay.startHundredths;
  options.keys = replay.keys;
  // A limit at the instant of the program's end would stop the run on the clock's move to that
  // instant, before the program could end.
  options.untilNs = replay.end == SessionEnd::exit ? replay.endNs + 1 : replay.endNs;
  return options;
}

std::string ReplayCheck::differences() const {
  std::string text;
  const auto add = [&text](bool same, const char* what) {
    if (same) return;
    if (!text.empty()) text += ", ";
    text += what;
  };
  add(endMatches, "the end (how or when the session stopped)");
  add(screenMatches, "the final screen");
  add(stateMatches, "the final state");
  return text;
}

ReplayCheck checkReplay(const Replay& replay, const Simulation& simulation,
                        const RunOutcome& outcome) {
  const StopReason expected = replay.end == SessionEnd::exit ? StopReason::exit : StopReason::until;
  ReplayCheck check;
  check.endMatches = outcome.stop == expected && outcome.emulatedNs == replay.endNs &&
                     (expected != StopReason::exit || outcome.exitCode == 0);
  check.screenMatches = screenHash(simulation.screen()) == replay.screenHash;
  check.stateMatches = stateHash(simulation.state()) == replay.stateHash;
  return check;
}

}  // namespace host::headless
