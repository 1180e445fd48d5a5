// A host's timeline: which playback ticks and fed key events (a script's, a replay's) fall due as
// the emulated clock moves, handed out in time order. Keeps its place, so each move costs only
// the events it delivers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "host/common/key_event.h"
#include "services/emulated_time.h"

namespace host::common {

class Timeline {
 public:
  explicit Timeline(std::vector<KeyEvent> keys) : keys_(std::move(keys)) { findNextDue(); }

  // Hands out, in time order, every tick and key event at or before `horizonNs` not yet handed
  // out: onTick(tickNumber) and onKey(event). A tick and a key at the same instant: the tick
  // first, as the timer's interrupt outranks the keyboard's. Tick 0 lies at the program's start,
  // before the program can have queued any sound, so the first tick handed out is tick 1.
  // The instant of the next key event not yet handed out; none: the largest instant.
  services::EmulatedNs nextKeyNs() const {
    return nextKey_ < keys_.size() ? keys_[nextKey_].atNs
                                   : std::numeric_limits<services::EmulatedNs>::max();
  }

  template <typename OnTick, typename OnKey>
  void runTo(services::EmulatedNs horizonNs, OnTick&& onTick, OnKey&& onKey) {
    if (horizonNs < nextDueNs_) return;  // the common case: a service call between two ticks
    while (true) {
      const bool keyDue = nextKey_ < keys_.size() && keys_[nextKey_].atNs <= horizonNs;
      const bool tickDue = nextTickNs_ <= horizonNs;
      if (tickDue && (!keyDue || nextTickNs_ <= keys_[nextKey_].atNs)) {
        const std::int64_t tick = nextTick_++;
        nextTickNs_ = services::tickStartNs(nextTick_);
        onTick(tick);
      } else if (keyDue) {
        onKey(keys_[nextKey_++]);
      } else {
        findNextDue();
        return;
      }
    }
  }

 private:
  void findNextDue() {
    nextDueNs_ = nextTickNs_;
    if (nextKey_ < keys_.size() && keys_[nextKey_].atNs < nextDueNs_)
      nextDueNs_ = keys_[nextKey_].atNs;
  }

  std::vector<KeyEvent> keys_;
  std::size_t nextKey_ = 0;
  std::int64_t nextTick_ = 1;
  services::EmulatedNs nextTickNs_ = services::tickStartNs(1);
  services::EmulatedNs nextDueNs_ = 0;  // the earlier of the next tick and the next key
};

}  // namespace host::common
