// The day's challenge: the documented rule from a date to its time of day, and the dates taken.
#include "host/common/challenge.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace host::common;
using namespace std::chrono;

// Pins the challenge's calendar rules: a day gives a fixed time in hundredths of a second, text is
// read strictly, and days turn over in UTC.
TEST(Challenge, EachDayGivesTheDocumentedTimeOfDay) {
  // Worked out apart from the code: docs/challenge.md's table.
  const std::pair<ChallengeDay, std::uint32_t> table[] = {
      {2026y / December / 25, 5'490'605},
      {2026y / December / 26, 6'605'972},
      {2000y / February / 29, 1'587'450},
  };
  // For example, 5'490'605 hundredths are 54,906.05 seconds, or 15:15:06.05.
  for (const auto& [day, hundredths] : table)
    EXPECT_EQ(challengeTimeOfDay(day), hundredths) << challengeDayText(day);
}

TEST(Challenge, ADayIsReadAsWrittenAndOnlyWhenItExists) {
  EXPECT_EQ(parseChallengeDay("2026-12-25"), 2026y / December / 25);
  EXPECT_EQ(parseChallengeDay("0001-01-01"), 1y / January / 1);
  EXPECT_EQ(parseChallengeDay("2024-02-29"), 2024y / February / 29);
  // Several of these have the right length and fail on one detail: 2026 is no leap year, and
  // "+026" would pass a number reader that accepts signs.
  for (const char* text :
       {"2026-02-29", "2026-13-01", "2026-00-10", "2026-12-32", "0000-01-01", "2026-1-05",
        "26-12-25", "2026/12/25", "2026-12-25 ", "+026-12-25", "2026-12-2x", "today", ""}) {
    EXPECT_FALSE(parseChallengeDay(text).has_value()) << text;
  }
  // The year is padded to four digits, the form the parser takes.
  EXPECT_EQ(challengeDayText(1y / January / 5), "0001-01-05");
}

TEST(Challenge, TheDayChangesAtMidnightUtc) {
  const sys_days christmas = 2026y / December / 25;
  // The last millisecond still belongs to the old day, so the moment is rounded down.
  EXPECT_EQ(utcDayOf(christmas + 23h + 59min + 59s + 999ms), 2026y / December / 25);
  EXPECT_EQ(utcDayOf(christmas + 24h), 2026y / December / 26);
  EXPECT_EQ(utcDayOf(christmas), 2026y / December / 25);
}

}  // namespace
