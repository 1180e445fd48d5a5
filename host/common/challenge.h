// The day's challenge: each calendar day (UTC) gives one time of day, which a challenge run's
// clock reads when the first game seeds its random values, so that every player of that day meets
// the same first missiles whenever they pass the titles.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host::common {

using ChallengeDay = std::chrono::year_month_day;

// "YYYY-MM-DD", a real date of the years 0001 to 9999; empty otherwise.
std::optional<ChallengeDay> parseChallengeDay(std::string_view text);
// The day as "YYYY-MM-DD".
std::string challengeDayText(ChallengeDay day);
// The calendar day, in UTC, of `instant`.
ChallengeDay utcDayOf(std::chrono::system_clock::time_point instant);
// The day's time of day in hundredths of a second since midnight: the FNV-1a (64 bits) of the
// ten characters "YYYY-MM-DD", modulo 8 640 000.
std::uint32_t challengeTimeOfDay(ChallengeDay day);

// A challenge as played: its day and the time of day, in hundredths of a second since midnight
// (0 to 8 639 999), that the first game's seed reads. A score board draws each day's value; the
// public rule gives practiceChallenge.
struct Challenge {
  ChallengeDay day;
  std::uint32_t timeOfDay = 0;
  friend bool operator==(const Challenge&, const Challenge&) = default;
};

// The day's challenge by the public rule: {day, challengeTimeOfDay(day)}.
Challenge practiceChallenge(ChallengeDay day);

}  // namespace host::common
