// The 48 kHz sample clock against emulated time and the playback ticks, by exact integer
// arithmetic: tick n lies at n x 2048 / 1 193 182 s, sample k at k / 48 000 s.
#pragma once

#include <cstdint>

#include "services/emulated_time.h"
#include "sound/square_wave.h"

namespace sound {

// The first sample at or after the start of tick `tick`.
constexpr std::int64_t firstSampleOfTick(std::int64_t tick) {
  // Split like the emulated clock's arithmetic, to stay within 64 bits for runs of many hours.
  constexpr std::int64_t kSamplesTimesTimerHzPerTick = services::kTickPeriods * kSampleRateHz;
  const std::int64_t whole = tick / services::kTimerClockHz;
  const std::int64_t rest = tick % services::kTimerClockHz;
  return whole * kSamplesTimesTimerHzPerTick +
         (rest * kSamplesTimesTimerHzPerTick + services::kTimerClockHz - 1) /
             services::kTimerClockHz;
}

// The number of whole samples that lie in the first `durationNs` of the program.
constexpr std::int64_t samplesIn(services::EmulatedNs durationNs) {
  const std::int64_t whole = durationNs / services::kNsPerSecond;
  const std::int64_t rest = durationNs % services::kNsPerSecond;
  return whole * kSampleRateHz + rest * kSampleRateHz / services::kNsPerSecond;
}

// The emulated instant at which sample `sample` begins, rounded down to a whole ns.
constexpr services::EmulatedNs sampleStartNs(std::int64_t sample) {
  const std::int64_t whole = sample / kSampleRateHz;
  const std::int64_t rest = sample % kSampleRateHz;
  return whole * services::kNsPerSecond + rest * services::kNsPerSecond / kSampleRateHz;
}

static_assert(samplesIn(services::kNsPerSecond) == kSampleRateHz);
static_assert(samplesIn(sampleStartNs(12'345)) == 12'345);
static_assert(firstSampleOfTick(0) == 0);
static_assert(firstSampleOfTick(1) == 83);  // 82.39 samples a tick
static_assert(firstSampleOfTick(582) == 47'950);
static_assert(firstSampleOfTick(services::kTimerClockHz) == services::kTickPeriods * kSampleRateHz);

}  // namespace sound
