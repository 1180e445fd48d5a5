// The game thread's wait on a condition variable.
#include "host/common/pace_waiter.h"

#include <utility>

namespace host::common {

bool ThreadPaceWaiter::waitUntil(services::EmulatedNs untilNs) {
  std::unique_lock lock(mutex_);
  const auto woken = [this] { return wakePending_; };
  // kNeverNs is its type's maximum, so adding the clock's origin to it in wallTimeOf could
  // overflow.
  if (untilNs == kNeverNs) {
    woken_.wait(lock, woken);
  } else {
    woken_.wait_until(lock, pace_->wallTimeOf(untilNs), woken);
  }
  // Clears the flag still under the lock, so several wakes before this point end only one wait.
  return std::exchange(wakePending_, false);
}

void ThreadPaceWaiter::wake() {
  {
    const std::lock_guard lock(mutex_);
    wakePending_ = true;
  }
  woken_.notify_all();
}

}  // namespace host::common
