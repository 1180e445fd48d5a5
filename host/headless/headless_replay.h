// Replays on the headless host: a run kept as a replay, a replay's run again, and a replay played
// without pacing to what it shows (a check of the file, a score board's verifier).
#pragma once

#include <optional>
#include <string>

#include "host/headless/simulation.h"
#include "host/replay/replay_file.h"
#include "host/replay/run_result.h"

namespace host::replay {

// What a finished run left behind.
RunResult headlessResult(const headless::Simulation& simulation, const common::RunEnd& end);

// The replay of a finished run that did not stop on a run-time error: the keys it delivered, its
// stop, its fingerprints.
Replay headlessReplay(const headless::SimulationOptions& options,
                      const headless::Simulation& simulation, const common::RunEnd& end);

// Options that run the recorded run again: its time of day, its keys, and a limit just past
// a program's end or exactly at a closed window's or a time limit's.
headless::SimulationOptions simulationOptionsOf(const Replay& replay);
// The same, with the keys taken out of `replay` rather than copied: it keeps its start and its
// outcome, to check the run against, and a long run's events are held once.
headless::SimulationOptions takeSimulationOptions(Replay& replay);

struct PlayedReplay {
  RunResult result;
  ReplayCheck check;  // the result against the replay's own fingerprints
  // The run's first game whose play ended, with its game-over notice; none when the run
  // stopped before any did.
  std::optional<headless::GameOver> firstGameOver;
  // 32 hexadecimal digits that name the first game by what it played (first_game_key.h); empty
  // when firstGameOver is. Two runs whose first games played alike have the same key.
  std::string firstGameKey;
};

// Plays `replay` on the headless host as fast as it runs (no pacing, no output) and says what it
// showed and whether that is what the replay recorded.
PlayedReplay playReplay(const Replay& replay);

}  // namespace host::replay
