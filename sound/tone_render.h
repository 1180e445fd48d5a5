// The speaker rendered after the fact from the tone log, for the headless host's audio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "sound/timed_segment.h"

namespace sound {

// The speaker from the program's start to `sampleCount` samples at 48 kHz: each logged segment
// from the first sample of its tick for its ticks, silence where playback was idle. Gives the
// same samples as a SegmentRenderer fed the same segments in time.
std::vector<std::int16_t> renderTimedSegments(std::span<const TimedSegment> log,
                                              std::int64_t sampleCount);

// The same samples in order, handed to `take` in pieces of `pieceSamples` (the last one
// shorter): a run of any length in the memory of one piece.
void renderTimedSegmentsInPieces(std::span<const TimedSegment> log, std::int64_t sampleCount,
                                 std::size_t pieceSamples,
                                 const std::function<void(std::span<const std::int16_t>)>& take);

}  // namespace sound
