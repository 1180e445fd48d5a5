// The speaker as a stream of the tone segments that the game thread's playback took, each
// sounding from the first sample of its tick for its ticks: the streaming form of
// sound::renderTimedSegments, with the same samples wherever each segment arrived before its
// first sample was due. For an audio callback: render() neither allocates nor locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "services/spsc_queue.h"
#include "sound/square_wave.h"
#include "sound/timed_segment.h"

namespace sound {

// Where the game thread meets the audio thread: the game thread pushes each segment as its
// playback takes it, the audio callback pops it in render(). One segment a tick at most: about
// 0.9 s of the shortest notes, far beyond the audio's latency.
inline constexpr std::size_t kSegmentQueueCapacity = 512;
using SegmentQueue = services::SpscQueue<TimedSegment, kSegmentQueueCapacity>;

// The tone log read in order as a renderer's pending segments, where the renderer runs beside
// the log on the same thread (a video of a run): the log itself is the queue.
class ToneLogCursor {
 public:
  explicit ToneLogCursor(const std::vector<TimedSegment>& log) : log_(&log) {}
  const TimedSegment* front() const { return next_ < log_->size() ? &(*log_)[next_] : nullptr; }
  void pop() { ++next_; }

 private:
  const std::vector<TimedSegment>* log_;
  std::size_t next_ = 0;
};

class SegmentRenderer {
 public:
  // The stream begins at sample `firstSample` of the program's sample clock (sample 0 at its
  // start, 48 kHz, where tick 0 begins too).
  explicit SegmentRenderer(std::int64_t firstSample = 0) : position_(firstSample) {}

  // The next out.size() samples. Takes from `pending` each segment whose first sample has come;
  // one that comes late sounds from the sample where it was taken. `pending` is a SegmentQueue or
  // a ToneLogCursor.
  template <typename Pending>
  void render(std::span<std::int16_t> out, Pending& pending);

  // The stream's next sample on the program's sample clock.
  std::int64_t position() const { return position_; }

 private:
  SquareWave wave_;
  std::int64_t position_;
  // The segment sounding (or the last one), and its end: the first sample after its last tick.
  TimedSegment current_{};
  std::int64_t currentEnd_ = 0;
};

}  // namespace sound
