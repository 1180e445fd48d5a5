// The queue between two threads: order, a full queue, and every item across once.
#include "host/common/spsc_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace host::common {
namespace {

TEST(SpscQueue, KeepsOrderAndDropsWhatFindsItFull) {
  SpscQueue<int, 3> queue;
  EXPECT_EQ(queue.front(), nullptr);
  EXPECT_TRUE(queue.push(1));
  EXPECT_TRUE(queue.push(2));
  EXPECT_TRUE(queue.push(3));
  EXPECT_FALSE(queue.push(4));  // full: dropped, the others kept
  EXPECT_EQ(*queue.front(), 1);
  EXPECT_EQ(queue.tryPop(), 1);
  EXPECT_TRUE(queue.push(5));  // the freed place is used again, after the wrap
  EXPECT_EQ(queue.tryPop(), 2);
  EXPECT_EQ(queue.tryPop(), 3);
  EXPECT_EQ(queue.tryPop(), 5);
  EXPECT_EQ(queue.tryPop(), std::nullopt);
}

TEST(SpscQueue, EveryItemCrossesBetweenTwoThreadsOnceAndInOrder) {
  constexpr int kItems = 200'000;
  SpscQueue<std::int64_t, 16> queue;  // small, so that both sides often find it full or empty
  std::thread producer([&] {
    for (std::int64_t i = 0; i < kItems; ++i)
      while (!queue.push(i * 3))
        std::this_thread::yield();
  });
  std::vector<std::int64_t> received;
  received.reserve(kItems);
  while (received.size() < kItems) {
    if (const auto item = queue.tryPop()) {
      received.push_back(*item);
    } else {
      std::this_thread::yield();
    }
  }
  producer.join();
  for (std::int64_t i = 0; i < kItems; ++i)
    ASSERT_EQ(received[static_cast<std::size_t>(i)], i * 3) << i;
}

}  // namespace
}  // namespace host::common
