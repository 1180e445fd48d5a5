/*
 * Counts the allowed attempts of each address in a window that opens with its first one and is
 * replaced once a minute old; a single mutex covers lookup and count, so two threads cannot both
 * take the last place.
 */
#include "host/board/rate_limiter.h"

#include <iterator>

namespace host::board {

namespace {

constexpr auto kMinute = std::chrono::minutes(1);

}  // namespace

bool RateLimiter::allow(const std::string& address, Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  auto found = windows_.find(address);
  if (found != windows_.end() && now - found->second.start >= kMinute) {
    windows_.erase(found);
    found = windows_.end();
  }
  if (found == windows_.end()) {
    // The sweep walks the whole table, so it runs only when a new address finds it full.
    if (windows_.size() >= maxAddresses_) forgetEnded(now);
    if (windows_.size() >= maxAddresses_ || perMinute_ <= 0) return false;
    windows_.emplace(address, Window{now, 1});
    return true;
  }
  if (found->second.count >= perMinute_) return false;
  ++found->second.count;
  return true;
}

void RateLimiter::forgetEnded(Clock::time_point now) {
  for (auto at = windows_.begin(); at != windows_.end();)
    at = now - at->second.start >= kMinute ? windows_.erase(at) : std::next(at);
}

}  // namespace host::board
