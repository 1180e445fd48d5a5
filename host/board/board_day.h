// The calendar day a board belongs to (UTC) and the instants the board shows, as text.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace host::board {

using WallClock = std::chrono::system_clock;

// "YYYY-MM-DD" of the UTC day that holds `at`.
std::string utcDay(WallClock::time_point at);

// Milliseconds since 1970-01-01T00:00:00Z.
std::int64_t unixMs(WallClock::time_point at);

enum class InstantPrecision { seconds, milliseconds };

// "YYYY-MM-DDTHH:MM:SSZ", to the second (what the API shows), or "YYYY-MM-DDTHH:MM:SS.mmmZ" (what
// the request log writes), for milliseconds since the epoch.
std::string isoInstant(std::int64_t unixMs, InstantPrecision precision = InstantPrecision::seconds);

}  // namespace host::board
