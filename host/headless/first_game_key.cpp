// The first game's key: what the game took, as bytes folded into two FNV-1a hashes.
#include "host/headless/first_game_key.h"

#include <cstring>
#include <span>

#include "host/common/fingerprints.h"
#include "host/common/hex.h"

namespace host::replay {

namespace {

// The second hash starts from another basis, so that the two together give 128 bits.
constexpr std::uint64_t kSecondBasis = 0x6c62272e07bb0142ULL;

}  // namespace

FirstGameRecorder::FirstGameRecorder(const services::EmulatedClock& clock,
                                     std::optional<common::Challenge> challenge,
                                     const std::vector<headless::GameOver>& gamesOver)
    : clock_(&clock),
      challenge_(challenge),
      gamesOver_(&gamesOver),
      hashes_{common::kFnvOffsetBasis, kSecondBasis} {}

void FirstGameRecorder::add(std::string_view bytes) {
  const std::span data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  for (std::uint64_t& hash : hashes_)
    hash = common::fnv1a64(data, hash);
}

void FirstGameRecorder::addNumber(std::uint64_t value, int bytes) {
  std::string text;
  for (int i = 0; i < bytes; ++i, value >>= 8)
    text += static_cast<char>(value & 0xFF);
  add(text);
}

void FirstGameRecorder::addTaken(Taken kind, services::EmulatedNs atNs, std::string_view what) {
  add(std::string(1, static_cast<char>(kind)));
  addNumber(static_cast<std::uint64_t>(atNs - *seedNs_), 8);
  addNumber(what.size(), 1);
  add(what);
}

void FirstGameRecorder::seeded(std::uint32_t seed) {
  if (seedNs_) return;  // a later game's
  seedNs_ = clock_->nowNs();
  if (challenge_) {
    add("c" + common::challengeDayText(challenge_->day));
    addNumber(challenge_->timeOfDay, 4);
  } else {
    add("o");
    addNumber(seed, 4);
  }
  for (const auto& [atNs, trapNumber] : beforeSeed_)
    addTaken(Taken::handler, atNs, std::string(1, static_cast<char>(trapNumber)));
  beforeSeed_.clear();
}

void FirstGameRecorder::handlerStarts(int trapNumber) {
  if (firstGameOver()) return;
  if (!seedNs_) {
    beforeSeed_.emplace_back(clock_->nowNs(), trapNumber);
    return;
  }
  addTaken(Taken::handler, clock_->nowNs(), std::string(1, static_cast<char>(trapNumber)));
}

void FirstGameRecorder::keyRead(std::string_view key) {
  // Before the seed, a read is one of the title's waits, whose key is dropped.
  if (!seedNs_ || firstGameOver()) return;
  addTaken(Taken::read, clock_->nowNs(), key);
}

std::string FirstGameRecorder::key() const {
  if (!firstGameOver() || !seedNs_) return {};
  const headless::GameOver& over = gamesOver_->front();
  FirstGameRecorder ended = *this;
  ended.add("e");
  ended.addNumber(static_cast<std::uint64_t>(over.atNs - *seedNs_), 8);
  for (const float count : {over.missilesDestroyed, over.peopleLeft}) {
    std::uint32_t bits = 0;  // memcpy: not every standard library has bit_cast
    std::memcpy(&bits, &count, sizeof bits);
    ended.addNumber(bits, 4);
  }
  return common::hexDigits(ended.hashes_[0], 16) + common::hexDigits(ended.hashes_[1], 16);
}

}  // namespace host::replay
