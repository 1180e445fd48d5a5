/*
 * Converts wall-clock instants to the UTC day text, millisecond counts and ISO text; both texts
 * take their date part from challengeDayText.
 */
#include "host/board/board_day.h"

#include <cstdio>

#include "host/common/challenge.h"

namespace host::board {

std::string utcDay(WallClock::time_point at) {
  return common::challengeDayText(common::utcDayOf(at));
}

std::int64_t unixMs(WallClock::time_point at) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

std::string isoInstant(std::int64_t unixMs) {
  const std::chrono::sys_time<std::chrono::milliseconds> at{std::chrono::milliseconds(unixMs)};
  // Flooring keeps the time of day non-negative before 1970 too: -1 ms gives 1969-12-31 and
  // T23:59:59Z, while 90061000 ms gives 1970-01-02 and T01:01:01Z.
  const auto day = std::chrono::floor<std::chrono::days>(at);
  const std::chrono::hh_mm_ss time{std::chrono::floor<std::chrono::seconds>(at - day)};
  char text[16];
  std::snprintf(text, sizeof text, "T%02d:%02d:%02dZ", static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
  return common::challengeDayText(std::chrono::year_month_day{day}) + text;
}

}  // namespace host::board
