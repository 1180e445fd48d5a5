// The pace clock's correction by the sample clock.
#include "host/common/pace_clock.h"

#include "sound/sample_clock.h"

namespace host::common {

void PaceClock::samplesTaken(std::int64_t sample, Clock::time_point at) {
  originNs_.store(sinceEpochNs(at) - sound::sampleStartNs(sample), std::memory_order_relaxed);
}

}  // namespace host::common
