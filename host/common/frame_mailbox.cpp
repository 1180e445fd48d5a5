// Both copies happen under the lock; they take microseconds.
#include "host/common/frame_mailbox.h"

#include <algorithm>

namespace host::common {

void FrameMailbox::publish(const services::Screen& screen) {
  const std::lock_guard lock(mutex_);
  std::ranges::copy(screen.pixels(), latest_.pixels.begin());
  latest_.palette = screen.palette();
  ++latest_.serial;
}

bool FrameMailbox::takeIfNewer(Frame& frame) const {
  const std::lock_guard lock(mutex_);
  if (latest_.serial == frame.serial) return false;
  frame = latest_;
  return true;
}

}  // namespace host::common
