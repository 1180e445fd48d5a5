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

bool BrowserWaiter::waitUntil(services::EmulatedNs untilNs) {
  if (!wakePending_) {
    const double delayMs =
        untilNs == common::kNeverNs
            ? -1.0
            : static_cast<double>(std::max<services::EmulatedNs>(0, untilNs - pace_->nowNs())) /
                  static_cast<double>(services::kNsPerMs);
    waiting_ = true;
    cis_wait_in_page(delayMs);
    waiting_ = false;
  }
  return std::exchange(wakePending_, false);
}

void BrowserWaiter::wake() {
  wakePending_ = true;
  if (waiting_) cis_wake_in_page();
}

}  // namespace host::web
