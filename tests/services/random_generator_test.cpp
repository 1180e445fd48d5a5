// The random values: the generator's sequence from the start seed and its seeding from the clock.
#include "services/random_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "services/time_of_day.h"

namespace services {
namespace {

constexpr float kTwoTo24 = 16'777'216.0F;
constexpr std::uint32_t kNoonHundredths = 4'320'000;

// A generator on a clock of its own.
struct Generator {
  NullHost host;
  EmulatedClock clock{host};
  RandomGenerator random{clock};
};

TEST(RandomGenerator, GivesTheKnownSequenceFromTheStartSeed) {
  Generator generator;
  RandomGenerator& random = generator.random;
  ASSERT_EQ(random.seed(), 0x50000U);
  for (std::uint32_t expected : {0xB49EC3U, 0x888E7AU, 0x945B55U}) {
    const float value = random.randomUnit();
    EXPECT_EQ(random.seed(), expected);
    EXPECT_EQ(value, static_cast<float>(expected) / kTwoTo24);  // exact, not approximately
  }
}

TEST(RandomGenerator, ValuesMatchTheirDecimalFigures) {
  Generator generator;
  RandomGenerator& random = generator.random;
  EXPECT_FLOAT_EQ(random.randomUnit(), 0.7055475F);
  EXPECT_FLOAT_EQ(random.randomUnit(), 0.533424F);
  EXPECT_FLOAT_EQ(random.randomUnit(), 0.5795186F);
}

TEST(RandomGenerator, SeedingAtNoonMixesTheClockIntoTheMiddleBits) {
  Generator generator;
  RandomGenerator& random = generator.random;
  random.seedFromClock(kNoonHundredths);
  EXPECT_EQ(random.seed(), 0x58E500U);
  EXPECT_EQ(random.randomUnit(), static_cast<float>(0x8CEFC3) / kTwoTo24);
}

TEST(RandomGenerator, SeedingMixesTheSecondsAsASingleIntoBits8To23) {
  struct Case {
    std::uint32_t hundredths;
    std::uint32_t seed;  // from the start seed, whose low byte is 0
  };
  const Case cases[] = {
      {0, 0x000000},
      {1, 0x456500},
      // 0.49 s rounds up as a single (0x3EFAE148): taken as a double it would give 63F700h.
      {49, 0x63F600},
      {4'320'100, 0x58C500},
      {8'639'999, 0x570A00},  // 23:59:59.99
  };
  for (const Case& c : cases) {
    Generator generator;
    RandomGenerator& random = generator.random;
    random.seedFromClock(c.hundredths);
    EXPECT_EQ(random.seed(), c.seed) << c.hundredths << " hundredths";
    EXPECT_EQ(clockSeedBits(c.hundredths) << 8, c.seed) << c.hundredths << " hundredths";
  }
}

// A day has 8 640 000 hundredths and the clock's mix 2^16 values: neighbouring times of day and
// times far apart can seed the same first game, and only the bits tell.
TEST(RandomGenerator, TimesOfDayWithTheSameClockBitsSeedTheSameGame) {
  EXPECT_EQ(clockSeedBits(kNoonHundredths), clockSeedBits(kNoonHundredths + 1));
  EXPECT_NE(clockSeedBits(kNoonHundredths), clockSeedBits(kNoonHundredths + 100));
  std::uint32_t second = kNoonHundredths + 100;
  while (second < kHundredthsPerDay && clockSeedBits(second) != clockSeedBits(kNoonHundredths))
    ++second;
  ASSERT_LT(second, kHundredthsPerDay) << "no later time of day with noon's bits";
  Generator atNoon;
  Generator later;
  atNoon.random.seedFromClock(kNoonHundredths);
  later.random.seedFromClock(second);
  EXPECT_EQ(atNoon.random.seed(), later.random.seed());
  EXPECT_EQ(atNoon.random.randomUnit(), later.random.randomUnit());
}

TEST(RandomGenerator, SeedingKeepsTheLowByte) {
  Generator generator;
  RandomGenerator& random = generator.random;
  random.randomUnit();  // seed B49EC3h
  random.seedFromClock(kNoonHundredths);
  EXPECT_EQ(random.seed(), 0x58E5C3U);
}

// The generator runs through every 24-bit seed before it repeats, so its values are exactly the
// 2^24 multiples of 2^-24 below one: the largest is 1 - 2^-24, never 1.
TEST(RandomGenerator, AWholePeriodGivesEverySeedOnceAndStaysBelowOne) {
  constexpr std::int64_t kPeriod = std::int64_t{1} << 24;
  Generator generator;
  RandomGenerator& random = generator.random;
  const std::uint32_t start = random.seed();
  float largest = 0;
  std::int64_t period = 0;
  do {
    largest = std::max(largest, random.randomUnit());
    ++period;
  } while (random.seed() != start && period <= kPeriod);
  EXPECT_EQ(period, kPeriod);
  EXPECT_EQ(largest, 1.0F - 1.0F / kTwoTo24);
}

}  // namespace
}  // namespace services
