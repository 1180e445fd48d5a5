// The skip over a wait's quiet turns, and its check in the builds that check it.
#include "services/emulated_clock.h"

#include <cstdio>
#include <cstdlib>

namespace services {
namespace {

#ifdef CIS_CHECK_IDLE_SKIP
constexpr bool kCheckIdleSkip = true;
#else
constexpr bool kCheckIdleSkip = false;
#endif

}  // namespace

bool EmulatedClock::checksIdleSkips() {
  return kCheckIdleSkip;
}

std::int64_t EmulatedClock::waitForQuietTurns(EmulatedNs periodNs) {
  const EmulatedNs quietNs = host_->waitForNextEvent(nowNs_) - nowNs_;
  const std::int64_t turns = quietNs > 0 ? (quietNs - 1) / periodNs : 0;
  // Checked only where there is something to skip: a loop that may not skip costs nothing more.
  if (kCheckIdleSkip && turns > 0 && !turnWatched(periodNs)) return 0;
  return turns;
}

bool EmulatedClock::turnWatched(EmulatedNs periodNs) {
  const std::uint64_t digest = stateDigest_ ? stateDigest_() : 0;
  // A turn counts as watched when it follows the one where the watch began with nothing counted.
  if (!watch_ || watch_->changes != changes_ || watch_->startNs + periodNs != nowNs_) {
    watch_ = Watch{nowNs_, changes_, digest};
    return false;
  }
  if (watch_->digest != digest) {
    std::fprintf(stderr,
                 "intercept-shield: a wait changed the state at %lld ns without counting the "
                 "change; skipping it would be wrong\n",
                 static_cast<long long>(nowNs_));
    std::abort();
  }
  watch_.reset();
  return true;
}

}  // namespace services
