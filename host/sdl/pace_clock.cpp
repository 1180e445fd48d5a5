// The pace clock's correction by the sample clock.
#include "host/sdl/pace_clock.h"

#include "sound/square_wave.h"

namespace host::sdl {

services::EmulatedNs sampleStartNs(std::int64_t sample) {
  // Split like the tick arithmetic, to stay within 64 bits for runs of many hours.
  const std::int64_t whole = sample / sound::kSampleRateHz;
  const std::int64_t rest = sample % sound::kSampleRateHz;
  return whole * services::kNsPerSecond + rest * services::kNsPerSecond / sound::kSampleRateHz;
}

void PaceClock::samplesTaken(std::int64_t sample, Clock::time_point at) {
  originNs_.store(sinceEpochNs(at) - sampleStartNs(sample), std::memory_order_relaxed);
}

}  // namespace host::sdl
