// The wait itself lives in the page's script (cisWait): a timer for the time left, then a message
// to resume, so that the next timer is not a nested one, which browsers hold back by 4 ms.
#include "host/web/browser_waiter.h"

#include <emscripten.h>

#include <algorithm>
#include <utility>

// delayMs < 0: until woken.
EM_JS(void, cis_wait_in_page, (double delayMs),
      { return Asyncify.handleSleep(function(wakeUp) { Module.cisWait(delayMs, wakeUp); }); });
EM_JS(void, cis_wake_in_page, (), { Module.cisWake(); });

namespace host::web {

namespace {

// Longer than a page that is merely busy stalls on a machine with processor to spare; a page
// starved for longer on a loaded machine is paused over the time it missed, as a frozen one.
constexpr services::EmulatedNs kOversleptNs = 2 * services::kNsPerSecond;

}  // namespace

bool BrowserWaiter::waitUntil(services::EmulatedNs untilNs) {
  if (!wakePending_ && std::exchange(caughtUpDue_, false)) stall_.caughtUp();
  if (!wakePending_) {
    // One look at the clock: a delay below zero would mean a wait until woken. The browser's
    // timers count whole milliseconds: a fraction would wake the game before its time, to wait
    // again, many times a frame; rounded up, each wait ends once, at most a millisecond late.
    const services::EmulatedNs startNs = pace_->nowNs();
    const services::EmulatedNs dueNs = std::max(untilNs, startNs);
    const double delayMs =
        untilNs == common::kNeverNs
            ? -1.0
            : static_cast<double>((dueNs - startNs + services::kNsPerMs - 1) / services::kNsPerMs);
    waiting_ = true;
    cis_wait_in_page(delayMs);
    waiting_ = false;
    if (untilNs != common::kNeverNs && pace_->nowNs() - dueNs > kOversleptNs) {
      caughtUpDue_ = true;
      stall_.overslept();
    }
  }
  return std::exchange(wakePending_, false);
}

void BrowserWaiter::wake() {
  wakePending_ = true;
  if (waiting_) cis_wake_in_page();
}

}  // namespace host::web
