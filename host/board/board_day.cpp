/*
 * Turns wall-clock instants into UTC days, millisecond counts and text, without regard to the
 * local time zone.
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

std::string isoInstant(std::int64_t unixMs, InstantPrecision precision) {
  using namespace std::chrono;
  // For example, 90061007 is one day, 1 h, 1 min, 1 s and 7 ms: 1970-01-02T01:01:01Z, or 01.007Z
  // at the end with milliseconds.
  const sys_time<milliseconds> at{milliseconds(unixMs)};
  // floor, unlike a truncating cast, keeps the time of day from going negative before 1970.
  const auto day = floor<days>(at);
  const hh_mm_ss time{at - day};
  char text[24];
  if (precision == InstantPrecision::seconds)
    std::snprintf(text, sizeof text, "T%02d:%02d:%02dZ", static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
  else
    std::snprintf(text, sizeof text, "T%02d:%02d:%02d.%03dZ",
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()),
                  static_cast<int>(time.subseconds().count()));
  return common::challengeDayText(year_month_day{day}) + text;
}

}  // namespace host::board
