// The pace of emulated time on a paced host (the window, the page): the wall clock from the
// program's start, set right by the audio output's sample clock each time its device takes
// samples, so that the game, its ticks and the sound they make never drift apart however long it
// runs.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>

#include "services/emulated_time.h"

namespace host::common {

// An instant that never comes.
inline constexpr services::EmulatedNs kNeverNs = std::numeric_limits<services::EmulatedNs>::max();

class PaceClock {
 public:
  using Clock = std::chrono::steady_clock;

  // Emulated time 0 lies at `start`.
  explicit PaceClock(Clock::time_point start) : originNs_(sinceEpochNs(start)) {}

  // Any thread: the emulated time that should have passed by now.
  services::EmulatedNs nowNs() const { return nowNsAt(Clock::now()); }
  services::EmulatedNs nowNsAt(Clock::time_point at) const {
    return sinceEpochNs(at) - originNs_.load(std::memory_order_relaxed);
  }
  // Any thread: the wall instant at which nowNs() reaches `emulatedNs`, as the clock runs now.
  Clock::time_point wallTimeOf(services::EmulatedNs emulatedNs) const {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(originNs_.load(std::memory_order_relaxed) + emulatedNs)));
  }

  // Audio thread: the device has been handed the samples before `sample` of the program's
  // sample clock (48 kHz from emulated time 0), as of `at`.
  void samplesTaken(std::int64_t sample, Clock::time_point at);

 private:
  static std::int64_t sinceEpochNs(Clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  }

  // The steady clock's reading, in ns, at emulated time 0. One word, so that a reader on
  // another thread never sees half an update.
  std::atomic<std::int64_t> originNs_;
};

}  // namespace host::common
