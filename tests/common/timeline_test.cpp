// The headless timeline: ticks and scripted keys handed out once each, in time order, on time.
#include "host/common/timeline.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace host::common {
namespace {

using services::EmulatedNs;
using services::tickStartNs;

struct Delivery {
  bool isTick = false;
  std::int64_t tick = 0;       // for a tick
  std::uint8_t firstByte = 0;  // for a key
  EmulatedNs dueNs = 0;        // when it falls due
  EmulatedNs horizonNs = 0;    // the clock move that handed it out
};

// Moves the clock in the given steps and records what each move hands out.
std::vector<Delivery> runInSteps(Timeline& timeline, const std::vector<EmulatedNs>& horizons) {
  std::vector<Delivery> out;
  for (const EmulatedNs horizon : horizons) {
    timeline.runTo(
        horizon,
        [&](std::int64_t tick) {
          out.push_back({true, tick, 0, tickStartNs(tick), horizon});
        },
        [&](const KeyEvent& key) {
          out.push_back({false, 0, key.bytes.front(), key.atNs, horizon});
        });
  }
  return out;
}

TEST(Timeline, HandsOutEveryTickAndKeyOnceInTimeOrderAtTheMoveThatPassesIt) {
  // Keys at the start, between ticks, two at one instant, and one exactly on tick 3's boundary.
  Timeline timeline({{0, {0x10}},
                     {2'000'000, {0x11}},
                     {2'000'000, {0x12}},
                     {tickStartNs(3), {0x13}},
                     {9'000'000, {0x14}}});
  // Uneven moves, a move that goes nowhere, and one that passes several ticks and keys at once.
  const std::vector<EmulatedNs> horizons = {5'000,     1'300'000, 1'300'000,
                                            2'600'000, 3'900'000, 12'000'000};
  const auto out = runInSteps(timeline, horizons);

  std::vector<std::int64_t> ticks;
  std::vector<std::uint8_t> keys;
  EmulatedNs previousDue = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const Delivery& d = out[i];
    (d.isTick ? ticks.push_back(d.tick) : keys.push_back(d.firstByte));
    EXPECT_LE(d.dueNs, d.horizonNs) << "delivered early: item " << i;
    const auto move = std::find(horizons.begin(), horizons.end(), d.horizonNs);
    if (move != horizons.begin()) {
      EXPECT_GT(d.dueNs, *(move - 1)) << "delivered late: item " << i;
    }
    EXPECT_GE(d.dueNs, previousDue) << "out of order: item " << i;
    previousDue = d.dueNs;
  }
  // 12 ms holds ticks 1-6 (tick 7 starts at 12.015 ms); tick 0 is the program's start itself.
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(keys, (std::vector<std::uint8_t>{0x10, 0x11, 0x12, 0x13, 0x14}));
  // The key on tick 3's boundary comes after that tick.
  const auto key3 =
      std::find_if(out.begin(), out.end(), [](auto& d) { return d.firstByte == 0x13; });
  ASSERT_NE(key3, out.begin());
  EXPECT_TRUE((key3 - 1)->isTick);
  EXPECT_EQ((key3 - 1)->tick, 3);
}

TEST(Timeline, StepByStepAndInOneLeapGiveTheSameSequence) {
  const std::vector<KeyEvent> keys = {{1'000'000, {1}}, {500'000'000, {2}}};
  Timeline small(keys);
  Timeline leap(keys);
  std::vector<EmulatedNs> steps;
  for (EmulatedNs t = 5'000; t <= 1'000'000'000; t += 69'005)
    steps.push_back(t);
  const auto a = runInSteps(small, steps);
  const auto b = runInSteps(leap, {steps.back()});
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].isTick, b[i].isTick);
    EXPECT_EQ(a[i].dueNs, b[i].dueNs);
  }
  // Every tick up to the last one before the final move, with no gap.
  EXPECT_EQ(std::count_if(a.begin(), a.end(), [](auto& d) { return d.isTick; }),
            services::lastTickAt(steps.back()));
}

}  // namespace
}  // namespace host::common
