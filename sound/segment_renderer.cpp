// Tone segments to samples as they come, with the tick arithmetic of the tone log's renderer.
#include "sound/segment_renderer.h"

#include <algorithm>

#include "sound/sample_clock.h"

namespace sound {

template <typename Pending>
void SegmentRenderer::render(std::span<std::int16_t> out, Pending& pending) {
  std::size_t done = 0;
  while (done < out.size()) {
    // A segment that has begun takes over from the one before: playback stopped and started
    // again cuts a segment short where the next one begins.
    while (const TimedSegment* next = pending.front()) {
      if (firstSampleOfTick(next->startTick) > position_) break;
      current_ = *next;
      currentEnd_ = firstSampleOfTick(next->startTick + next->segment.ticks);
      pending.pop();
    }
    std::int64_t runEnd = position_ + static_cast<std::int64_t>(out.size() - done);
    if (const TimedSegment* next = pending.front()) {
      runEnd = std::min(runEnd, firstSampleOfTick(next->startTick));
    }
    int frequencyHz = 0;  // idle between segments
    if (position_ < currentEnd_) {
      runEnd = std::min(runEnd, currentEnd_);
      if (current_.segment.kind == ToneSegment::Kind::note) {
        frequencyHz = current_.segment.frequencyHz;
      }
    }
    const auto run = static_cast<std::size_t>(runEnd - position_);
    wave_.render(out.subspan(done, run), frequencyHz);
    done += run;
    position_ = runEnd;
  }
}

template void SegmentRenderer::render(std::span<std::int16_t>, SegmentQueue&);
template void SegmentRenderer::render(std::span<std::int16_t>, ToneLogCursor&);

}  // namespace sound
