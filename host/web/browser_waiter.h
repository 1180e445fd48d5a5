// The game's waits on the page's one thread: the game's stack is put aside (Asyncify) and the
// browser's event loop runs keys, frames and sound until the pace clock reaches the instant or a
// key wakes the game.
#pragma once

#include <functional>
#include <utility>

#include "host/common/pace_clock.h"
#include "host/common/pace_waiter.h"

namespace host::web {

class BrowserWaiter final : public common::PaceWaiter {
 public:
  // `overslept` runs when a wait ends far later than it was to: the page was frozen while shown
  // (a suspended laptop, a stalled tab), which a hidden page's pause never saw.
  BrowserWaiter(const common::PaceClock& pace, std::function<void()> overslept)
      : pace_(&pace), overslept_(std::move(overslept)) {}
  bool waitUntil(services::EmulatedNs untilNs) override;
  void wake() override;

 private:
  const common::PaceClock* pace_;
  std::function<void()> overslept_;
  bool waiting_ = false;
  bool wakePending_ = false;
};

}  // namespace host::web
