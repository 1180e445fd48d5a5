// The machine model the game runs on: its clock, screen, keyboard, random values and time of day.
// A host builds one and gives the game references into it; the machine owns no thread.
#pragma once

#include <cstdint>

#include "services/emulated_clock.h"
#include "services/keyboard.h"
#include "services/machine_host.h"
#include "services/random_generator.h"
#include "services/screen.h"
#include "services/time_of_day.h"

namespace services {

struct Machine {
  Machine(MachineHost& host, std::uint32_t startHundredths)
      : clock(host),
        screen(clock),
        keyboard(clock),
        random(clock),
        timeOfDay(clock, startHundredths) {}
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Tells `listener` (or, given none, no one) what the game takes: seeds, handlers, key reads.
  void setInputListener(InputListener* listener) {
    keyboard.setInputListener(listener);
    random.setInputListener(listener);
  }

  EmulatedClock clock;
  Screen screen;
  Keyboard keyboard;
  RandomGenerator random;
  TimeOfDay timeOfDay;
};

}  // namespace services
