#include "host/board/daily_challenge.h"

#include <openssl/rand.h>

#include <chrono>
#include <set>

#include "services/random_generator.h"
#include "services/time_of_day.h"

namespace host::board {

namespace {

// Far more than the few draws that can meet an excluded seed (at most 367 of 65 536).
constexpr int kMostDraws = 10'000;

}  // namespace

std::uint32_t cryptographicTimeOfDay() {
  // The largest multiple of a day's hundredths below 2^32: values above it are drawn again, so
  // that every time of day is as likely.
  constexpr std::uint64_t kRange = std::uint64_t{1} << 32;
  constexpr std::uint64_t kUsable = kRange - kRange % services::kHundredthsPerDay;
  for (;;) {
    unsigned char bytes[4];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
      throw StoreError("the system's cryptographic generator gave no value");
    const std::uint64_t value = std::uint64_t{bytes[0]} << 24 | std::uint64_t{bytes[1]} << 16 |
                                std::uint64_t{bytes[2]} << 8 | bytes[3];
    if (value < kUsable) return static_cast<std::uint32_t>(value % services::kHundredthsPerDay);
  }
}

DailyChallenges::DailyChallenges(ScoreStore& store, Draw draw)
    : store_(store), draw_(std::move(draw)) {}

std::optional<std::uint32_t> DailyChallenges::storedOf(common::ChallengeDay day) {
  const std::string text = common::challengeDayText(day);
  {
    const std::lock_guard lock(mutex_);
    if (const auto found = known_.find(text); found != known_.end()) return found->second;
  }
  const auto stored = store_.challenge(text);
  if (stored) {
    const std::lock_guard lock(mutex_);
    known_.emplace(text, *stored);
  }
  return stored;
}

std::uint32_t DailyChallenges::of(common::ChallengeDay day, std::int64_t nowMs) {
  if (const auto stored = storedOf(day)) return *stored;
  const std::string text = common::challengeDayText(day);
  // Another server may store its draw first: the one stored is the day's.
  const std::uint32_t value = store_.storeChallenge(text, draw(day), nowMs);
  const std::lock_guard lock(mutex_);
  known_.emplace(text, value);
  return value;
}

std::uint32_t DailyChallenges::draw(common::ChallengeDay day) {
  const auto first = std::chrono::sys_days(day) - std::chrono::days(kChallengeMemoryDays);
  std::set<std::uint32_t> taken = {services::clockSeedBits(common::challengeTimeOfDay(day))};
  for (const StoredChallenge& earlier :
       store_.challenges(common::challengeDayText(std::chrono::year_month_day(first)),
                         common::challengeDayText(day)))
    taken.insert(services::clockSeedBits(earlier.timeOfDay));
  for (int attempt = 0; attempt < kMostDraws; ++attempt) {
    const std::uint32_t value = draw_() % services::kHundredthsPerDay;
    if (!taken.contains(services::clockSeedBits(value))) return value;
  }
  throw StoreError("no time of day drawn for " + common::challengeDayText(day) +
                   " gives a first game no recent day had");
}

}  // namespace host::board
