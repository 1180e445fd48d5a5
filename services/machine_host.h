// What the machine asks of the world it runs in. A host (the window, the browser or the headless
// runner) implements this; nothing in services/ or sound/ knows which one it is.
#pragma once

#include "services/emulated_time.h"

namespace services {

class MachineHost {
 public:
  virtual ~MachineHost() = default;

  // Called on the game thread each time emulated time moves on, to `nowNs`. The host runs the
  // playback ticks and delivers the key events that fall in between, and keeps its pace.
  virtual void timeAdvanced(EmulatedNs nowNs) = 0;

  // Called on the game thread when the game can only wait for a key (reads that find nothing,
  // or the pause), at `nowNs`: returns the instant before which no key can reach the machine and
  // the run cannot end. A host that knows its next event says when it is at once; a host that
  // waits for a player blocks here until one acts, for as long as that takes. `nowNs` (the
  // default) skips nothing.
  virtual EmulatedNs waitForNextEvent(EmulatedNs nowNs) { return nowNs; }

  // After the clock skipped ahead to `nowNs` (before the instant waitForNextEvent gave): the host
  // runs the playback ticks on the way; by that answer no key falls due.
  virtual void timeSkipped(EmulatedNs nowNs) { timeAdvanced(nowNs); }
};

// A host that does nothing: time passes, nothing else happens. For tests of single services.
class NullHost final : public MachineHost {
 public:
  void timeAdvanced(EmulatedNs) override {}
};

}  // namespace services
