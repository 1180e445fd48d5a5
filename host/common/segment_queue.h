// The tone segments on their way from the game thread's playback to the audio thread, and the
// audio side's sleep while nothing sounds: a silent stream need not wake the audio thread's
// callback ninety times a second, as long as the next segment wakes it before it is due.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

#include "host/common/spsc_queue.h"
#include "sound/timed_segment.h"

namespace host::common {

// One segment a tick at most: about 0.9 s of the shortest notes, far beyond the audio's latency.
inline constexpr std::size_t kSegmentQueueCapacity = 512;

// The game thread pushes each segment as its playback takes it; the audio thread takes them as
// their first samples come. Where only one thread uses it (the page), nothing sets a wake, and it
// is a plain first-in first-out queue that never sleeps.
class SegmentQueue {
 public:
  // Before either thread runs: what wakes the consumer from its sleep (resumes its device). It
  // runs on the pushing thread.
  void setWake(std::function<void()> wake) { wake_ = std::move(wake); }

  // Producer: false (and the segment dropped) when the queue is full. Wakes a sleeping consumer.
  bool push(const sound::TimedSegment& segment) {
    const bool queued = queue_.push(segment);
    // Both sides change `asleep_` by read-modify-write, so one of the two reads the other's
    // write: the consumer then sees this segment (it read ours, after the push), or this sees
    // the consumer asleep (we read its).
    if (asleep_.exchange(false, std::memory_order_acq_rel) && wake_) wake_();
    return queued;
  }

  // Consumer: the oldest segment, left in the queue; null when empty. Valid until pop().
  const sound::TimedSegment* front() const { return queue_.front(); }
  void pop() { queue_.pop(); }
  std::optional<sound::TimedSegment> tryPop() { return queue_.tryPop(); }
  // Either side: how many segments wait.
  std::size_t size() const { return queue_.size(); }

  // Consumer: goes to sleep unless a segment waits, or nothing could wake it (no wake set); true
  // if it did, and then the next push calls the wake. A consumer whose wake can run before it has
  // begun to wait must keep that wake for its wait.
  bool sleepUnlessPending() {
    if (!wake_) return false;
    asleep_.exchange(true, std::memory_order_acq_rel);
    if (queue_.front() == nullptr) return true;
    // A push that saw it asleep meanwhile wakes it anyway: a wake too many, which costs nothing.
    asleep_.store(false, std::memory_order_relaxed);
    return false;
  }

 private:
  SpscQueue<sound::TimedSegment, kSegmentQueueCapacity> queue_;
  std::atomic<bool> asleep_{false};
  std::function<void()> wake_;
};

}  // namespace host::common
