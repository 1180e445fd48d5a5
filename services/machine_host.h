// What the machine asks of the world it runs in. A host (the SDL window or the headless runner)
// implements this; nothing in services/ or sound/ knows which one it is.
#pragma once

#include "services/emulated_time.h"

namespace services {

class MachineHost {
 public:
  virtual ~MachineHost() = default;

  // Called on the game thread each time emulated time moves on, to `nowNs`. The headless host
  // runs the playback ticks and delivers the scripted key events that fall in between; the window
  // host keeps pace with the wall clock and publishes the screen when it changed.
  virtual void timeAdvanced(EmulatedNs nowNs) = 0;
};

// A host that does nothing: time passes, nothing else happens. For tests of single services.
class NullHost final : public MachineHost {
 public:
  void timeAdvanced(EmulatedNs) override {}
};

}  // namespace services
