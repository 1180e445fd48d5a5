// Tone segments to samples as they come, with the tick arithmetic of the tone log's renderer.
#include "sound/segment_renderer.h"

#include <algorithm>

#include "sound/sample_clock.h"

namespace sound {

bool SegmentRenderer::hasBegun(const TimedSegment& segment) const {
  return firstSampleOfTick(segment.startTick) <= position_;
}

// The end counts from the segment's own start tick, not from the position, so one taken late is
// shortened and does not delay what follows.
void SegmentRenderer::take(const TimedSegment& segment) {
  current_ = segment;
  currentEnd_ = firstSampleOfTick(segment.startTick + segment.segment.ticks);
}

// The run stops at the nearest of three ends, so one frequency holds throughout. `next` must not
// have begun yet, as render() ensures, or the length would not be positive.
std::size_t SegmentRenderer::renderRun(std::span<std::int16_t> out, const TimedSegment* next) {
  std::int64_t runEnd = position_ + static_cast<std::int64_t>(out.size());
  if (next != nullptr) runEnd = std::min(runEnd, firstSampleOfTick(next->startTick));
  int frequencyHz = 0;  // idle between segments
  if (position_ < currentEnd_) {
    runEnd = std::min(runEnd, currentEnd_);
    if (current_.segment.kind == ToneSegment::Kind::note)
      frequencyHz = current_.segment.frequencyHz;
  }
  const auto run = static_cast<std::size_t>(runEnd - position_);
  wave_.render(out.first(run), frequencyHz);
  position_ = runEnd;
  // Rests and gaps leave this alone, so they count as silence.
  if (frequencyHz != 0) lastSoundEnd_ = runEnd;
  return run;
}

}  // namespace sound
