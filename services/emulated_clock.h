// The emulated clock that every service call advances by its cost; the host hears of each move.
#pragma once

#include <cstdint>

#include "services/emulated_time.h"
#include "services/machine_host.h"

namespace services {

class EmulatedClock {
 public:
  explicit EmulatedClock(MachineHost& host) : host_(&host) {}

  EmulatedNs nowNs() const { return nowNs_; }

  // Charges `durationNs` of emulated time (a service call's cost) and tells the host. The call
  // may have changed the machine or the game.
  void advance(EmulatedNs durationNs) {
    ++changes_;
    move(durationNs);
  }
  // The same for a step that leaves everything as it was: a test, a read that found no key.
  void advanceWithoutChange(EmulatedNs durationNs) { move(durationNs); }

  // Moves on to the start of the next playback tick: how a wait for the music passes its time.
  void advanceToNextTick() { advance(tickStartNs(lastTickAt(nowNs_) + 1) - nowNs_); }

  // Counts the moves that may have changed something, and the keys recorded: while it stands
  // still, the game repeats itself.
  std::uint64_t changeCount() const { return changes_; }
  void noteChange() { ++changes_; }

  // The game can only wait: by how many whole turns of `periodNs` it can let time jump ahead, as
  // the host sees it, and the jump itself. The turns end before anything can happen.
  std::int64_t quietTurns(EmulatedNs periodNs) {
    const EmulatedNs quietNs = host_->quietUntil(nowNs_) - nowNs_;
    return quietNs > 0 ? (quietNs - 1) / periodNs : 0;
  }
  void skip(EmulatedNs durationNs) {
    nowNs_ += durationNs;
    host_->timeSkipped(nowNs_);
  }

 private:
  void move(EmulatedNs durationNs) {
    nowNs_ += durationNs;
    host_->timeAdvanced(nowNs_);
  }

  MachineHost* host_;
  EmulatedNs nowNs_ = 0;
  std::uint64_t changes_ = 0;
};

}  // namespace services
