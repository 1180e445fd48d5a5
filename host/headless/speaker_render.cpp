// Renders a headless run's tone log into speaker samples.
#include "host/headless/speaker_render.h"

#include "sound/square_wave.h"
#include "sound/tone_render.h"

namespace host::headless {

std::int64_t samplesIn(services::EmulatedNs durationNs) {
  // Split like the tick arithmetic so that long runs stay within 64 bits.
  const std::int64_t whole = durationNs / services::kNsPerSecond;
  const std::int64_t rest = durationNs % services::kNsPerSecond;
  return whole * sound::kSampleRateHz + rest * sound::kSampleRateHz / services::kNsPerSecond;
}

std::vector<std::int16_t> renderSpeaker(const std::vector<sound::TimedSegment>& log,
                                        services::EmulatedNs stopNs) {
  return sound::renderTimedSegments(log, samplesIn(stopNs));
}

}  // namespace host::headless
