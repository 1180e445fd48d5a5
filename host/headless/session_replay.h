// A headless run kept as a replay, and a replay run again: its options, and whether it ended
// as it was recorded.
#pragma once

#include <string>

#include "host/common/replay_file.h"
#include "host/headless/simulation.h"

namespace host::headless {

// The replay of a finished run that did not stop on a run-time error: the keys it delivered, its
// stop, its screen and state.
common::Replay replayOfRun(const SimulationOptions& options, const Simulation& simulation,
                           const RunOutcome& outcome);

// Options that run the recorded session again: its time of day, its keys, and a limit just past
// a program's end or exactly at a closed window's or a time limit's.
SimulationOptions replayOptions(const common::Replay& replay);

struct ReplayCheck {
  bool endMatches = false;  // stopped the same way at the same emulated instant
  bool screenMatches = false;
  bool stateMatches = false;

  bool matches() const { return endMatches && screenMatches && stateMatches; }
  // What differs, for the user: "the final screen, the final state".
  std::string differences() const;
};

// Compares a run of replayOptions(replay) with what the replay recorded.
ReplayCheck checkReplay(const common::Replay& replay, const Simulation& simulation,
                        const RunOutcome& outcome);

}  // namespace host::headless
