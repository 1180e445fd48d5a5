// The speaker as a stream of the tone segments that the game thread's playback took, each
// sounding from the first sample of its tick for its ticks: the streaming form of
// sound::renderTimedSegments, with the same samples wherever each segment arrived before its
// first sample was due. For an audio callback: render() neither allocates nor locks.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sound/square_wave.h"
#include "sound/timed_segment.h"

namespace sound {

// Where the segments wait to be rendered, oldest first: a queue from another thread, or a plain
// one. front() is null when none waits; pop() drops the oldest.
template <typename Queue>
concept PendingSegments = requires(Queue& queue) {
  { queue.front() } -> std::convertible_to<const TimedSegment*>;
  queue.pop();
};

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
  explicit SegmentRenderer(std::int64_t firstSample = 0)
      : position_(firstSample), lastSoundEnd_(firstSample) {}

  // The next out.size() samples. Takes from `pending` each segment whose first sample has come;
  // one that comes late sounds from the sample where it was taken.
  template <PendingSegments Pending>
  void render(std::span<std::int16_t> out, Pending& pending) {
    std::size_t done = 0;
    while (done < out.size()) {
      // A segment that has begun takes over from the one before: playback stopped and started
      // again cuts a segment short where the next one begins.
      while (const TimedSegment* next = pending.front()) {
        if (!hasBegun(*next)) break;
        take(*next);
        pending.pop();
      }
      done += renderRun(out.subspan(done), pending.front());
    }
  }

  // The stream's next sample on the program's sample clock.
  std::int64_t position() const { return position_; }
  // How many samples the stream has been silent for, up to its position.
  std::int64_t silentSamples() const { return position_ - lastSoundEnd_; }

 private:
  bool hasBegun(const TimedSegment& segment) const;
  void take(const TimedSegment& segment);
  // From the position, as far as `out` goes, the segment sounding ends or `next` begins; returns
  // how many samples that was.
  std::size_t renderRun(std::span<std::int16_t> out, const TimedSegment* next);

  SquareWave wave_;
  std::int64_t position_;
  // The segment sounding (or the last one), and its end: the first sample after its last tick.
  TimedSegment current_{};
  std::int64_t currentEnd_ = 0;
  std::int64_t lastSoundEnd_;  // the sample after the last one of a note
};

}  // namespace sound
