// How a paced game waits for the wall clock: until an instant of the pace clock, or until a key
// or a quit wakes it. The window waits on a condition variable of its game thread; the browser,
// which has one thread, yields to its event loop.
#pragma once

#include <condition_variable>
#include <mutex>

#include "host/common/pace_clock.h"
#include "services/emulated_time.h"

namespace host::common {

class PaceWaiter {
 public:
  virtual ~PaceWaiter() = default;
  // Game side: waits until the pace clock reaches `untilNs` (kNeverNs: no limit) or until woken;
  // true if woken. A wake that came before the wait ends it at once, so none is missed.
  virtual bool waitUntil(services::EmulatedNs untilNs) = 0;
  // Input side: ends the wait now or the next one.
  virtual void wake() = 0;
};

// For a game thread of its own: the waker is any other thread.
class ThreadPaceWaiter final : public PaceWaiter {
 public:
  explicit ThreadPaceWaiter(const PaceClock& pace) : pace_(&pace) {}
  bool waitUntil(services::EmulatedNs untilNs) override;
  void wake() override;

 private:
  const PaceClock* pace_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool wakePending_ = false;  // guarded by mutex_
};

}  // namespace host::common
