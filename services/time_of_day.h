// The machine's time of day: set when the program starts (or, for a day's challenge, at its first
// read), then running with emulated time.
#pragma once

#include <cstdint>
#include <optional>

#include "services/emulated_clock.h"

namespace services {

inline constexpr std::uint32_t kHundredthsPerDay = 24 * 60 * 60 * 100;

class TimeOfDay {
 public:
  TimeOfDay(EmulatedClock& clock, std::uint32_t startHundredths)
      : clock_(&clock), startHundredths_(startHundredths % kHundredthsPerDay) {}

  // The first read gives `hundredths`, whenever it comes, and the clock runs on from there: every
  // run that asks for the time first at a different instant still meets the same value.
  void startAtFirstRead(std::uint32_t hundredths) {
    startHundredths_ = hundredths % kHundredthsPerDay;
    startNs_.reset();
  }

  // Hundredths of a second since midnight now; wraps at midnight. A read of the machine's time:
  // it counts as a change on the clock, since what the game does next may depend on it.
  std::uint32_t hundredthsSinceMidnight() const {
    clock_->noteChange();
    if (!startNs_) startNs_ = clock_->nowNs();
    const auto elapsed =
        static_cast<std::uint64_t>((clock_->nowNs() - *startNs_) / (10 * kNsPerMs));
    return static_cast<std::uint32_t>((startHundredths_ + elapsed) % kHundredthsPerDay);
  }

 private:
  EmulatedClock* clock_;
  std::uint32_t startHundredths_;
  mutable std::optional<EmulatedNs> startNs_ =
      0;  // the instant the time of day was startHundredths_
};

}  // namespace services
