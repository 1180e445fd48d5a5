// How a run ended, in one vocabulary for every host and for the replay file; the one way a host
// stops a run; and the longest run that any host, key script or replay file may ask for.
#pragma once

#include <string>
#include <string_view>

#include "services/emulated_time.h"
#include "services/program_end.h"

namespace host::common {

// exit: the program ended itself (terminateProgram). closed: the player closed the window or the
// page ended the run. until: a headless time limit. error: a run-time error stopped it, which
// a replay file has no place for.
enum class EndKind { exit, closed, until, error };

constexpr std::string_view endKindName(EndKind end) {
  switch (end) {
    case EndKind::exit:
      return "exit";
    case EndKind::closed:
      return "closed";
    case EndKind::until:
      return "until";
    case EndKind::error:
      return "error";
  }
  return "error";
}

// How a run ended, whatever host ran it.
struct RunEnd {
  EndKind kind = EndKind::until;
  int exitCode = 0;     // the program's own, meaningful for exit and error
  std::string message;  // the run-time error's text, empty otherwise
  // Where it ended: the clock's time at the program's end, or where the host stopped it (a time
  // limit itself, though the service call that crossed it has done its work).
  services::EmulatedNs atNs = 0;
  friend bool operator==(const RunEnd&, const RunEnd&) = default;
};

// Thrown by a host's hook of the machine to stop the run (a time limit, a quit, a replay's end);
// caught only where the host started the game, with the program's own end. It is not the
// program's: a stop is never mistaken for the game's own exit.
struct RunStopped {
  services::EmulatedNs atNs = 0;
};

// The program's own end at `atNs`: an exit, or a run-time error where it failed.
inline RunEnd programEnded(const services::ProgramEnd& end, services::EmulatedNs atNs) {
  const bool failed = end.exitCode != 0 || !end.message.empty();
  return {failed ? EndKind::error : EndKind::exit, end.exitCode, end.message, atNs};
}

// A leap year of emulated time: far past any run a player plays, small enough that every
// instant fits the clock many times over. The runner's --until and key times, and a replay's
// times, are refused beyond it.
inline constexpr services::EmulatedNs kMaxRunNs = 366LL * 24 * 60 * 60 * services::kNsPerSecond;
// For messages: "31622400 s (366 days)".
inline constexpr std::string_view kMaxRunText = "31622400 s (366 days)";
static_assert(kMaxRunNs == 31'622'400 * services::kNsPerSecond);

}  // namespace host::common
