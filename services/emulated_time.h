// Emulated time: the machine's own clock, kept as a whole count of nanoseconds so that nothing
// drifts over a long game, and the playback tick of the system timer found by exact arithmetic.
#pragma once

#include <cstdint>

namespace services {

using EmulatedNs = std::int64_t;

inline constexpr EmulatedNs kNsPerSecond = 1'000'000'000;
inline constexpr EmulatedNs kNsPerMs = 1'000'000;

// The system timer's input clock and the divisor that music playback sets on it.
inline constexpr std::int64_t kTimerClockHz = 1'193'182;
inline constexpr std::int64_t kTickPeriods = 2048;

// What each service call costs in emulated time. The game has no timer: its pace is the sum of
// these, so a missile step (32 palette writes and two circles) lasts about 69 ms.
namespace cost {
inline constexpr EmulatedNs kSetPaletteNs = 2'000'000;
inline constexpr EmulatedNs kDrawCircleNs = 2'500'000;
inline constexpr EmulatedNs kDrawLineNs = 250'000;  // also drawBox and fillBox
inline constexpr EmulatedNs kCharacterCellNs = 50'000;
inline constexpr EmulatedNs kStepNs = 5'000;  // any other step: assignment, test, readKey, ...
}  // namespace cost

// Tick n of playback lies at n * 2048 / 1 193 182 s from the program's start.
constexpr EmulatedNs tickStartNs(std::int64_t tick) {
  // Split to stay within 64 bits for runs of many hours.
  constexpr std::int64_t kNum = kTickPeriods * kNsPerSecond;  // ns * kTimerClockHz per tick
  const std::int64_t whole = tick / kTimerClockHz;
  const std::int64_t rest = tick % kTimerClockHz;
  return whole * kNum + (rest * kNum + kTimerClockHz - 1) / kTimerClockHz;  // rounded up
}

// The number of the last tick that starts at or before `ns` (tick 0 starts at 0).
constexpr std::int64_t lastTickAt(EmulatedNs ns) {
  constexpr std::int64_t kDen = kTickPeriods * kNsPerSecond;
  const std::int64_t whole = ns / kDen;
  const std::int64_t rest = ns % kDen;
  return whole * kTimerClockHz + (rest * kTimerClockHz) / kDen;
}

// 582 ticks are 582 x 2048 / 1 193 182 s = 0.998 955 733 5 s, rounded up to a whole ns.
static_assert(tickStartNs(582) == 998'955'734);
static_assert(lastTickAt(kNsPerSecond) == 582);
static_assert(lastTickAt(0) == 0);
static_assert(lastTickAt(tickStartNs(582)) == 582);
static_assert(lastTickAt(tickStartNs(582) - 1) == 581);
// No drift over long runs: 10^10 ticks are some 200 days.
static_assert(lastTickAt(tickStartNs(10'000'000'000)) == 10'000'000'000);
static_assert(lastTickAt(tickStartNs(10'000'000'000) - 1) == 9'999'999'999);

}  // namespace services
