// The emulated clock that every service call advances by its cost; the host hears of each move.
#pragma once

#include "services/emulated_time.h"
#include "services/machine_host.h"

namespace services {

class EmulatedClock {
 public:
  explicit EmulatedClock(MachineHost& host) : host_(&host) {}

  EmulatedNs nowNs() const { return nowNs_; }

  // Charges `durationNs` of emulated time (a service call's cost) and tells the host.
  void advance(EmulatedNs durationNs) {
    nowNs_ += durationNs;
    host_->timeAdvanced(nowNs_);
  }

  // Moves on to the start of the next playback tick: how a wait for the music passes its time.
  void advanceToNextTick() { advance(tickStartNs(lastTickAt(nowNs_) + 1) - nowNs_); }

 private:
  MachineHost* host_;
  EmulatedNs nowNs_ = 0;
};

}  // namespace services
