// The audio side's sleep on the segment queue: a consumer that sleeps whenever it finds the queue
// empty is always woken by the next segment, however the two threads interleave.
#include "host/common/segment_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace host::common {
namespace {

TEST(SegmentQueue, ASleepingConsumerIsWokenByTheNextSegmentOnly) {
  SegmentQueue queue;
  int wakes = 0;
  queue.setWake([&wakes] { ++wakes; });
  EXPECT_TRUE(queue.sleepUnlessPending());
  EXPECT_TRUE(queue.push({1, {}}));
  EXPECT_EQ(wakes, 1);
  EXPECT_TRUE(queue.push({2, {}}));
  EXPECT_EQ(wakes, 1) << "awake already";
  EXPECT_FALSE(queue.sleepUnlessPending()) << "two segments wait";
  EXPECT_TRUE(queue.push({3, {}}));
  EXPECT_EQ(wakes, 1) << "it did not go to sleep";
}

// Each segment pushed only once the one before was taken, so that every push races the
// consumer's going to sleep on the empty queue: a lost wake leaves the consumer asleep with the
// segment waiting, which the producer sees.
TEST(SegmentQueue, EverySegmentWakesAConsumerThatSleepsWheneverItFindsNone) {
  constexpr int kSegments = 20'000;
  SegmentQueue queue;
  // The device's lock, as SDL's audio thread holds it through a callback: the wake waits for a
  // callback that is putting the device to sleep.
  std::mutex deviceLock;
  std::atomic<bool> awake{true};
  std::atomic<int> received{0};
  std::atomic<bool> stop{false};
  queue.setWake([&] {
    const std::lock_guard lock(deviceLock);
    awake.store(true);
  });
  std::thread consumer([&] {
    while (!stop.load()) {
      if (!awake.load()) {
        std::this_thread::yield();
        continue;
      }
      const std::lock_guard lock(deviceLock);
      while (queue.tryPop())
        received.fetch_add(1);
      if (queue.sleepUnlessPending()) awake.store(false);
    }
  });
  int lostWakes = 0;
  for (int i = 0; i < kSegments && lostWakes == 0; ++i) {
    ASSERT_TRUE(queue.push({i, {}}));
    // Once push returns, the consumer is awake or has taken the segment.
    while (received.load() <= i) {
      if (!awake.load() && received.load() <= i) {
        ++lostWakes;
        break;
      }
      std::this_thread::yield();
    }
  }
  stop.store(true);
  consumer.join();
  EXPECT_EQ(lostWakes, 0);
}

}  // namespace
}  // namespace host::common
