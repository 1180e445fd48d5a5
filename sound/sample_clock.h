// Where the playback ticks fall on the 48 kHz sample clock, by exact integer arithmetic: tick n
// lies at n x 2048 / 1 193 182 s, sample k at k / 48 000 s.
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

static_assert(firstSampleOfTick(0) == 0);
static_assert(firstSampleOfTick(1) == 83);  // 82.39 samples a tick
static_assert(firstSampleOfTick(582) == 47'950);
static_assert(firstSampleOfTick(services::kTimerClockHz) == services::kTickPeriods * kSampleRateHz);

}  // namespace sound
