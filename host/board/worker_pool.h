// A fixed number of threads that run queued jobs, with a queue of fixed length: a job that finds
// it full is refused at once, so a flood of submissions waits in bounded memory or is turned away.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace host::board {

class WorkerPool {
 public:
  WorkerPool(std::size_t workers, std::size_t queueLength);
  // Runs the jobs already queued, then joins the workers.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // False when every worker is busy and `queueLength` jobs wait already: the job will not run.
  bool tryPost(std::function<void()> job);

 private:
  void work();

  const std::size_t queueLength_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::size_t idle_;  // workers not running a job
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace host::board
