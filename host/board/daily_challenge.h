// Each day's challenge as the board draws it: a time of day nobody can know before the day, drawn
// from a cryptographic generator the first time any server asks for the day, and stored so that
// every server on the database serves and ranks the same one. A value whose first game a recent
// day had (the game's seed takes 16 bits of the time of day), or the day's public practice value
// has, is never drawn.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "host/board/score_store.h"
#include "host/common/challenge.h"

namespace host::board {

// Days before a day whose first games the day's draw avoids.
inline constexpr int kChallengeMemoryDays = 366;

// A time of day in hundredths, 0 to 8 639 999, uniform, from OpenSSL's generator.
std::uint32_t cryptographicTimeOfDay();

class DailyChallenges {
 public:
  using Draw = std::function<std::uint32_t()>;

  explicit DailyChallenges(ScoreStore& store, Draw draw = cryptographicTimeOfDay);

  // The day's value: the stored one, or one drawn now and stored (`nowMs` is the drawing's time).
  std::uint32_t of(common::ChallengeDay day, std::int64_t nowMs);
  // The value stored for the day; none when nobody has asked for the day yet.
  std::optional<std::uint32_t> storedOf(common::ChallengeDay day);

 private:
  std::uint32_t draw(common::ChallengeDay day);

  ScoreStore& store_;
  const Draw draw_;
  std::mutex mutex_;
  std::map<std::string, std::uint32_t> known_;  // a stored value never changes
};

}  // namespace host::board
