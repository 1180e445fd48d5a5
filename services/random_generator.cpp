// The 24-bit linear congruential generator and its seeding from the time of day.
#include "services/random_generator.h"

#include <cstdint>
#include <cstring>

namespace services {
namespace {

constexpr std::uint32_t kSeedMask = 0xFF'FFFF;  // the seed is 24 bits wide
constexpr std::uint64_t kMultiplier = 16'598'013;
constexpr std::uint64_t kIncrement = 12'820'163;
constexpr float kSeedRange = 16'777'216.0F;  // 2^24
constexpr std::uint32_t kLowByteMask = 0xFF;
constexpr int kClockBitsShift = 8;  // the clock's mix lands in seed bits 8-23

}  // namespace

std::uint32_t clockSeedBits(std::uint32_t hundredthsSinceMidnight) {
  // A day has fewer than 2^24 hundredths, so the float holds them exactly and the division
  // rounds the seconds to single just once.
  const float seconds = static_cast<float>(hundredthsSinceMidnight) / 100.0F;
  const double wideSeconds = seconds;
  std::uint64_t bits = 0;  // the double's bits (memcpy: not every standard library has bit_cast)
  std::memcpy(&bits, &wideSeconds, sizeof bits);
  const auto topWord = static_cast<std::uint32_t>(bits >> 48);
  const auto nextWord = static_cast<std::uint32_t>((bits >> 32) & 0xFFFF);
  return (topWord ^ nextWord) & 0xFFFF;
}

void RandomGenerator::seedFromClock(std::uint32_t hundredthsSinceMidnight) {
  clock_->noteChange();
  seed_ = ((clockSeedBits(hundredthsSinceMidnight) << kClockBitsShift) & kSeedMask) |
          (seed_ & kLowByteMask);
  if (listener_) listener_->seeded(seed_);
}

float RandomGenerator::randomUnit() {
  clock_->noteChange();
  seed_ = static_cast<std::uint32_t>((seed_ * kMultiplier + kIncrement) & kSeedMask);
  return static_cast<float>(seed_) / kSeedRange;  // exact: seed_ < 2^24
}

}  // namespace services
