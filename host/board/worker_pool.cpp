/*
 * Runs posted jobs on a fixed set of threads. tryPost() queues a job under the mutex and wakes one
 * worker; work() takes jobs in order and runs them unlocked. The destructor sets the stop flag,
 * wakes all workers and joins them.
 */
#include "host/board/worker_pool.h"

namespace host::board {

WorkerPool::WorkerPool(std::size_t workers, std::size_t queueLength)
    : queueLength_(queueLength), idle_(workers) {
  threads_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i)
    threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& thread : threads_)
    thread.join();
}

bool WorkerPool::tryPost(std::function<void()> job) {
  {
    const std::lock_guard lock(mutex_);
    // An idle worker takes a job at once; the queue holds only what waits beyond them.
    if (stopping_ || jobs_.size() >= idle_ + queueLength_) return false;
    jobs_.push_back(std::move(job));
  }
  ready_.notify_one();
  return true;
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Empty here means stopping: a worker leaves only once the queue is drained.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      // Lowered under the same lock as the pop, so the limit follows: 2 idle and a queueLength of
      // 3 admit 5 jobs; after one pop, 4 are queued and 4 allowed.
      --idle_;
    }
    job();
    const std::lock_guard lock(mutex_);
    ++idle_;
  }
}

}  // namespace host::board
