// A run on a paced host (the window's game thread, the page) and its replay: what a replay
// feeds the host, the game run to its end, and the replay of what it did.
#pragma once

#include <optional>

#include "host/common/emulation.h"
#include "host/common/paced_host.h"
#include "host/common/run_end.h"
#include "host/replay/replay_file.h"
#include "host/replay/run_result.h"

namespace host::replay {

// The feed of a run: a recorded one's keys and end, as the headless runner reads a replay;
// none for a player's run.
common::PacedFeed pacedFeed(const std::optional<Replay>& replay);

// Runs the game until it ends, by itself, by a run-time error, or by the host (a quit, the
// feed's end, which end it as closed).
common::RunEnd runPacedGame(common::Emulation& emulation);

// What a finished run on `host` left behind.
RunResult pacedResult(const common::Emulation& emulation, const common::PacedHost& host,
                      const common::RunEnd& end);

// The replay of a run that ran on `host`. None after a run-time error, which the format has no
// place for.
std::optional<Replay> pacedReplay(const common::Emulation& emulation, const common::PacedHost& host,
                                  const common::RunEnd& end);

// Any thread, while the run goes on: its keys so far as a replay that ends at `endNs` by a
// limit, its fingerprints left 0 (to film it again, not to check it).
Replay pacedReplaySoFar(const common::RunStart& start, const common::PacedHost& host,
                        services::EmulatedNs endNs);

}  // namespace host::replay
