// Turns a headless run into a replay and back, and compares a replayed run with its recording.
#include "host/headless/session_replay.h"

#include <algorithm>
#include <cassert>

#include "host/common/replay_feed.h"
#include "host/common/session_hash.h"

namespace host::headless {

// Records a headless run as a replay, rebuilds the options that run it again, and judges how the
// second run ended. replayOfRun needs a run that has finished without a run-time error, since a
// replay's end is either an exit or a limit. replayOptions feeds a new Simulation, whose outcome
// then goes to checkReplay with the same replay. Screen and state are compared by hash.
common::Replay replayOfRun(const SimulationOptions& options, const Simulation& simulation,
                           const RunOutcome& outcome) {
  assert(outcome.stop != StopReason::error);
  // The clock hands out every key due by its last move, which is the stop: the keys after it
  // never reached the game.
  std::vector<common::KeyEvent> delivered;
  for (const common::KeyEvent& key : options.keys) {
    // A key due exactly at the stop was delivered, so it is kept. Stopping at the first later key
    // relies on the keys being in time order.
    if (key.atNs > outcome.emulatedNs) break;
    delivered.push_back(key);
  }
  const common::SessionEnd end =
      outcome.stop == StopReason::exit ? common::SessionEnd::exit : common::SessionEnd::until;
  return common::sessionReplay(options.startHundredths, std::move(delivered), outcome.emulatedNs,
                               end, simulation.screen(), simulation.state());
}

SimulationOptions replayOptions(const common::Replay& replay) {
  common::ReplayFeed feed = common::replayFeed(replay);
  SimulationOptions options;
  options.startHundredths = feed.startHundredths;
  options.keys = std::move(feed.keys);
  options.untilNs = feed.untilNs;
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

ReplayCheck checkReplay(const common::Replay& replay, const Simulation& simulation,
                        const RunOutcome& outcome) {
  const StopReason expected =
      replay.end == common::SessionEnd::exit ? StopReason::exit : StopReason::until;
  ReplayCheck check;
  // A program end must also have exit code 0; a time-limit stop has no meaningful code.
  check.endMatches = outcome.stop == expected && outcome.emulatedNs == replay.endNs &&
                     (expected != StopReason::exit || outcome.exitCode == 0);
  check.screenMatches = common::screenHash(simulation.screen()) == replay.screenHash;
  check.stateMatches = common::stateHash(simulation.state()) == replay.stateHash;
  return check;
}

}  // namespace host::headless
