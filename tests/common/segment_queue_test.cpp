// The audio side's sleep on the segment queue: a consumer that sleeps whenever it finds the queue
// empty is always woken by the next segment, however the two threads interleave.
#include "host/common/segment_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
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
// consumer's going to sleep on the empty queue. The consumer sleeps as the window's audio thread
// does: on a condition, with a wake that comes before it waits kept for it. A lost wake leaves it
// asleep with the segment waiting, which the producer sees.
TEST(SegmentQueue, EverySegmentWakesAConsumerThatSleepsWheneverItFindsNone) {
  constexpr int kSegments = 20'000;
  SegmentQueue queue;
  std::mutex mutex;
  std::condition_variable woken;
  bool wakePending = false;
  bool sleeping = false;
  bool stop = false;
  std::atomic<int> received{0};
  queue.setWake([&] {
    const std::lock_guard lock(mutex);
    wakePending = true;
    sleeping = false;
    woken.notify_one();
  });
  std::thread consumer([&] {
    for (;;) {
      while (queue.tryPop())
        received.fetch_add(1);
      if (!queue.sleepUnlessPending()) continue;
      std::unique_lock lock(mutex);
      sleeping = !wakePending;
      woken.wait(lock, [&] { return wakePending || stop; });
      wakePending = false;
      sleeping = false;
      if (stop) return;
    }
  });
  int lostWakes = 0;
  for (int i = 0; i < kSegments && lostWakes == 0; ++i) {
    ASSERT_TRUE(queue.push({i, {}}));
    // Once push returns, the consumer is awake or has taken the segment.
    while (received.load() <= i) {
      {
        const std::lock_guard lock(mutex);
        if (sleeping && received.load() <= i) {
          ++lostWakes;
          break;
        }
      }
      std::this_thread::yield();
    }
  }
  {
    const std::lock_guard lock(mutex);
    stop = true;
    woken.notify_one();
  }
  consumer.join();
  EXPECT_EQ(lostWakes, 0);
}

}  // namespace
}  // namespace host::common
