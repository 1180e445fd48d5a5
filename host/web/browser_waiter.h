// The game's waits on the page's one thread: the game's stack is put aside (Asyncify) and the
// browser's event loop runs keys, frames and sound until the pace clock reaches the instant or a
// key wakes the game.
#pragma once

#include "host/common/pace_clock.h"
#include "host/common/pace_waiter.h"

namespace host::web {

class BrowserWaiter final : public common::PaceWaiter {
 public:
  explicit BrowserWaiter(const common::PaceClock& pace) : pace_(&pace) {}
  bool waitUntil(services::EmulatedNs untilNs) override;
  void wake() override;

 private:
  const common::PaceClock* pace_;
  bool waiting_ = false;
  bool wakePending_ = false;
};

}  // namespace host::web
