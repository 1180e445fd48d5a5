// The day's challenge: its date as text, today in UTC, and its time of day.
#include "host/common/challenge.h"

#include <cstdio>
#include <span>

#include "host/common/fingerprints.h"
#include "services/time_of_day.h"

namespace host::common {

namespace {

// Checks a date's text and turns a calendar day into a number by hashing its ten characters, so
// challengeTimeOfDay depends on the exact form challengeDayText writes: another separator or
// padding would move every day's value. digitsOf has no overflow check and relies on
// parseChallengeDay passing it at most four characters.
std::optional<unsigned> digitsOf(std::string_view text) {
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

}  // namespace

std::optional<ChallengeDay> parseChallengeDay(std::string_view text) {
  // The length is tested first, so reading positions 4 and 7 stays in range.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = digitsOf(text.substr(0, 4));
  const auto month = digitsOf(text.substr(5, 2));
  const auto day = digitsOf(text.substr(8, 2));
  // Year 0 needs its own test because chrono counts it as valid.
  if (!year || !month || !day || *year == 0) return std::nullopt;
  const ChallengeDay date{std::chrono::year(static_cast<int>(*year)), std::chrono::month(*month),
                          std::chrono::day(*day)};
  // Catches well-formed text that names no day, such as 2023-02-29 or month 13.
  if (!date.ok()) return std::nullopt;
  return date;
}

std::string challengeDayText(ChallengeDay day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

ChallengeDay utcDayOf(std::chrono::system_clock::time_point instant) {
  // floor rounds towards the past, so an instant before 1970 still lands in its own day.
  return ChallengeDay{std::chrono::floor<std::chrono::days>(instant)};
}

std::uint32_t challengeTimeOfDay(ChallengeDay day) {
  const std::string text = challengeDayText(day);
  const std::uint64_t hash =
      fnv1a64(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  return static_cast<std::uint32_t>(hash % services::kHundredthsPerDay);
}

Challenge practiceChallenge(ChallengeDay day) {
  return {day, challengeTimeOfDay(day)};
}

}  // namespace host::common
