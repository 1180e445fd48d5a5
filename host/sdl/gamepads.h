// The game controllers plugged in, opened as they come and closed as they go, each turned into
// the keyboard's keys by a GamepadKeys. SDL's mapping database names their buttons; a user's
// SDL_GAMECONTROLLERCONFIG adds odd pads to it.
#pragma once

#include <SDL.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "host/common/key_event.h"
#include "host/sdl/gamepad_keys.h"

namespace host::sdl {

class Gamepads {
 public:
  using Clock = GamepadKeys::Clock;
  // What the held keys' repeat is timed by: the steady clock, or a test's own.
  using Now = std::function<Clock::time_point()>;

  // Needs SDL's game controller subsystem; pads already plugged in arrive as added events.
  explicit Gamepads(KeyRepeat repeat, Now now = Clock::now)
      : repeat_(repeat), now_(std::move(now)) {}

  // A controller event turned into keys, appended to `out`, after the repeats that fell due
  // before it; false for any other event.
  bool handle(const SDL_Event& event, std::vector<common::KeyBytes>& out);
  // The repeats due by now.
  void repeatDue(std::vector<common::KeyBytes>& out);
  // How long until the next repeat is due; none while no key is held.
  std::optional<Clock::duration> untilNextRepeat() const;

 private:
  struct ControllerCloser {
    void operator()(SDL_GameController* controller) const { SDL_GameControllerClose(controller); }
  };
  struct Pad {
    std::unique_ptr<SDL_GameController, ControllerCloser> controller;
    GamepadKeys keys;
  };

  KeyRepeat repeat_;
  Now now_;
  std::map<SDL_JoystickID, Pad> pads_;
};

}  // namespace host::sdl
