// The speaker rendered after the fact from the tone log, for the headless host's audio.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sound/timed_segment.h"

namespace sound {

// The speaker from the program's start to `sampleCount` samples at 48 kHz: each logged segment
// from the first sample of its tick for its ticks, silence where playback was idle. Gives the
// same samples as a SegmentRenderer fed the same segments in time.
std::vector<std::int16_t> renderTimedSegments(std::span<const TimedSegment> log,
                                              std::int64_t sampleCount);

}  // namespace sound
