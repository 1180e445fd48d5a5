// The speaker of a headless run as samples: the tone log rendered from the program's start.
#pragma once

#include <cstdint>
#include <vector>

#include "services/emulated_time.h"
#include "sound/timed_segment.h"

namespace host::headless {

// The number of whole 48 kHz samples that lie in the first `durationNs` of the run.
std::int64_t samplesIn(services::EmulatedNs durationNs);

// The speaker from the program's start to `stopNs`, 48 kHz mono.
std::vector<std::int16_t> renderSpeaker(const std::vector<sound::TimedSegment>& log,
                                        services::EmulatedNs stopNs);

}  // namespace host::headless
