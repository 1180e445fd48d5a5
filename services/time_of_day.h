// The machine's time of day: set when the program starts, then running with emulated time.
#pragma once

#include <cstdint>

#include "services/emulated_clock.h"

namespace services {

inline constexpr std::uint32_t kHundredthsPerDay = 24 * 60 * 60 * 100;

class TimeOfDay {
 public:
  TimeOfDay(EmulatedClock& clock, std::uint32_t startHundredths)
      : clock_(&clock), startHundredths_(startHundredths % kHundredthsPerDay) {}

  // Hundredths of a second since midnight now; wraps at midnight. A read of the machine's time:
  // it counts as a change on the clock, since what the game does next may depend on it.
  std::uint32_t hundredthsSinceMidnight() const {
    clock_->noteChange();
    const auto elapsed = static_cast<std::uint64_t>(clock_->nowNs() / (10 * kNsPerMs));
    return static_cast<std::uint32_t>((startHundredths_ + elapsed) % kHundredthsPerDay);
  }

 private:
  EmulatedClock* clock_;
  std::uint32_t startHundredths_;
};

}  // namespace services
