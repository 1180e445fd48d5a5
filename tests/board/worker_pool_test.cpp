// The verifiers' pool: jobs beyond its queue are refused at once rather than held.
#include "host/board/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

using host::board::WorkerPool;

TEST(WorkerPool, WithoutAQueueAnIdleWorkerStillTakesAJob) {
  std::promise<void> ran;
  WorkerPool pool(1, 0);
  ASSERT_TRUE(pool.tryPost([&] { ran.set_value(); }));
  ran.get_future().wait();
}

TEST(WorkerPool, AFullQueueRefusesAndEveryAcceptedJobRuns) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> started;
  std::atomic<int> ran = 0;
  {
    WorkerPool pool(1, 2);
    // The one worker is held by the first job; two more wait in the queue; the fourth is refused.
    ASSERT_TRUE(pool.tryPost([&] {
      started.set_value();
      released.wait();
      ++ran;
    }));
    started.get_future().wait();
    EXPECT_TRUE(pool.tryPost([&] { ++ran; }));
    EXPECT_TRUE(pool.tryPost([&] { ++ran; }));
    EXPECT_FALSE(pool.tryPost([&] { ++ran; }));
    release.set_value();
  }
  EXPECT_EQ(ran, 3);
}

}  // namespace
