// How a run ended, in one vocabulary for every host and for the replay file; and the longest run
// that any host, key script or replay file may ask for.
#pragma once

#include <string_view>

#include "services/emulated_time.h"

namespace host::common {

// exit: the program ended itself (terminateProgram). closed: the player closed the window or the
// page ended the run. until: a headless time limit. error: a run-time error stopped it, which
// a replay file has no place for.
enum class RunEnd { exit, closed, until, error };

constexpr std::string_view runEndName(RunEnd end) {
  switch (end) {
    case RunEnd::exit:
      return "exit";
    case RunEnd::closed:
      return "closed";
    case RunEnd::until:
      return "until";
    case RunEnd::error:
      return "error";
  }
  return "error";
}

// A leap year of emulated time: far past any run a player plays, small enough that every
// instant fits the clock many times over. The runner's --until and key times, and a replay's
// times, are refused beyond it.
inline constexpr services::EmulatedNs kMaxRunNs = 366LL * 24 * 60 * 60 * services::kNsPerSecond;
// For messages: "31622400 s (366 days)".
inline constexpr std::string_view kMaxRunText = "31622400 s (366 days)";
static_assert(kMaxRunNs == 31'622'400 * services::kNsPerSecond);

}  // namespace host::common
