// The typematic repeat of a held key, for the keys a host holds down itself (a game controller's,
// the page's touch pads): how long before it repeats, how often then, and when each repeat is due.
#pragma once

#include <algorithm>
#include <chrono>

namespace host::common {

struct KeyRepeat {
  std::chrono::milliseconds delay{660};    // an X server's default
  std::chrono::milliseconds interval{40};  // 25 a second

  // When the repeat after the one due at `due`, sent at `now`, is due: one repeat at a time, as a
  // keyboard sends them, so that a late look does not burst to catch up.
  template <typename TimePoint>
  TimePoint nextAfter(TimePoint due, TimePoint now) const {
    return std::max(due + interval, now + interval / 2);
  }
};

}  // namespace host::common
