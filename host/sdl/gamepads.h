// The game controllers plugged in, opened as they come and closed as they go, each turned into
// the keyboard's keys by a GamepadKeys. SDL's mapping database names their buttons; a user's
// SDL_GAMECONTROLLERCONFIG adds odd pads to it.
#pragma once

#include <SDL.h>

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

  // Needs SDL's game controller subsystem; pads already plugged in arrive as added events.
  explicit Gamepads(KeyRepeat repeat) : repeat_(repeat) {}

  // A controller event turned into keys, appended to `out`; false for any other event.
  bool handle(const SDL_Event& event, Clock::time_point now, std::vector<common::KeyBytes>& out);
  void repeatDue(Clock::time_point now, std::vector<common::KeyBytes>& out);
  std::optional<Clock::time_point> nextRepeat() const;
  std::size_t openCount() const { return pads_.size(); }

 private:
  struct ControllerCloser {
    void operator()(SDL_GameController* controller) const { SDL_GameControllerClose(controller); }
  };
  struct Pad {
    std::unique_ptr<SDL_GameController, ControllerCloser> controller;
    GamepadKeys keys;
  };

  KeyRepeat repeat_;
  std::map<SDL_JoystickID, Pad> pads_;
};

}  // namespace host::sdl
