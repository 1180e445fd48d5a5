// How a run starts: what its outcome depends on besides the keys it is given.
#pragma once

#include <cstdint>
#include <optional>

#include "host/common/challenge.h"

namespace host::common {

// How a run's time of day starts: at the program's start, or as the day's challenge.
struct RunStart {
  std::uint32_t startHundredths = 0;  // the time of day at the program's start
  // A challenge: the clock reads its time of day at its first read (the first game's seed),
  // whatever startHundredths says, and runs on from there.
  std::optional<Challenge> challenge;
  friend bool operator==(const RunStart&, const RunStart&) = default;
};

}  // namespace host::common
