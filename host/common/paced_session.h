// A paced host's session from the game's entry to its end, and its replay: the same for the
// window's game thread and the page.
#pragma once

#include <cstdint>
#include <optional>

#include "host/common/emulation.h"
#include "host/common/paced_host.h"
#include "host/common/replay_file.h"
#include "services/program_end.h"

namespace host::common {

struct PacedOutcome {
  services::ProgramEnd end;   // exit code and message
  bool runTimeError = false;  // the program stopped on an error, not by its end or the host's
};

// Runs the game until it ends, by itself, by a run-time error, or by the host (a quit, the
// feed's end).
PacedOutcome runPacedGame(Emulation& emulation, const PacedHost& host);

// Where a session on `host` stopped: where the host ended it, else the clock's now (where the
// program ended itself, or where it stands while it still runs).
services::EmulatedNs pacedSessionEndNs(const Emulation& emulation, const PacedHost& host);

// The replay of a session that ran on `host` with its delivered keys kept: ended by the host
// (closed) or by the program itself. None after a run-time error, which the format has no place
// for.
std::optional<Replay> pacedSessionReplay(std::uint32_t startHundredths, const Emulation& emulation,
                                         const PacedHost& host, const PacedOutcome& outcome);

}  // namespace host::common
