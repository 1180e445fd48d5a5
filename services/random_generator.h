// The game's random values: a 24-bit linear congruential generator seeded from the time of day.
#pragma once

#include <cstdint>

#include "services/emulated_clock.h"
#include "services/input_listener.h"

namespace services {

inline constexpr std::uint32_t kStartSeed = 0x50000;

// The 16 bits a seeding from the clock puts into seed bits 8 to 23 for a time of day in
// hundredths of a second since midnight. Two times of day with the same bits seed alike: a
// run's first game, seeded from the start seed, plays the same for both.
std::uint32_t clockSeedBits(std::uint32_t hundredthsSinceMidnight);

// Every draw and every seeding changes the machine's state, and counts as a change on the clock.
class RandomGenerator {
 public:
  explicit RandomGenerator(EmulatedClock& clock) : clock_(&clock) {}

  // Mixes the time of day, in hundredths of a second since midnight, into seed bits 8 to 23.
  void seedFromClock(std::uint32_t hundredthsSinceMidnight);
  // seed <- (seed * 16598013 + 12820163) mod 2^24; the result is seed / 2^24, exactly.
  float randomUnit();
  std::uint32_t seed() const { return seed_; }
  // For hosts: told of each seeding; none by default.
  void setInputListener(InputListener* listener) { listener_ = listener; }

 private:
  EmulatedClock* clock_;
  std::uint32_t seed_ = kStartSeed;  // no reset touches it
  InputListener* listener_ = nullptr;
};

}  // namespace services
