// A tone segment with the tick at which playback took it: the tone log, and what the speaker
// is rendered from.
#pragma once

#include <cstdint>

#include "sound/tone_segment.h"

namespace sound {

struct TimedSegment {
  std::int64_t startTick = 0;  // counted from the program's start
  ToneSegment segment;
  friend constexpr bool operator==(const TimedSegment&, const TimedSegment&) = default;
};

}  // namespace sound
