// The game's random values: a 24-bit linear congruential generator seeded from the time of day.
#pragma once

#include <cstdint>

namespace services {

inline constexpr std::uint32_t kStartSeed = 0x50000;

class RandomGenerator {
 public:
  // Mixes the time of day, in hundredths of a second since midnight, into seed bits 8 to 23.
  void seedFromClock(std::uint32_t hundredthsSinceMidnight);
  // seed <- (seed * 16598013 + 12820163) mod 2^24; the result is seed / 2^24, exactly.
  float randomUnit();
  std::uint32_t seed() const { return seed_; }

 private:
  std::uint32_t seed_ = kStartSeed;  // no reset touches it
};

}  // namespace services
