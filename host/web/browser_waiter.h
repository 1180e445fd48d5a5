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
  // A page that stopped running while shown (a suspended laptop, a tab starved of the processor),
  // which a hidden page's pause never saw. `overslept` runs when a wait ends far later than it
  // was to; `caughtUp` at the start of the next wait that would sleep: by then the game has taken
  // the keys struck meanwhile, and its time has reached the clock's (or reaches it before it
  // takes the next), with no turn of the page's event loop in between.
  struct Stall {
    std::function<void()> overslept;
    std::function<void()> caughtUp;
  };

  BrowserWaiter(const common::PaceClock& pace, Stall stall)
      : pace_(&pace), stall_(std::move(stall)) {}
  bool waitUntil(services::EmulatedNs untilNs) override;
  void wake() override;

 private:
  const common::PaceClock* pace_;
  Stall stall_;
  bool waiting_ = false;
  bool wakePending_ = false;
  bool caughtUpDue_ = false;
};

}  // namespace host::web
