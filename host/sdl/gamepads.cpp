// Hot-plugging and the controllers' events.
#include "host/sdl/gamepads.h"

#include <algorithm>
#include <cstdio>

#include "host/common/quoted.h"

namespace host::sdl {

// True means the event was a controller's, even if it changed nothing: a pad that would not open,
// or an id not in pads_.
bool Gamepads::handle(const SDL_Event& event, std::vector<common::KeyBytes>& out) {
  // Read once, so that the overdue repeats and the change itself are timed from the same instant.
  const Clock::time_point now = now_();
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // `which` is the device's index here, its instance id in every later event.
      SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
      if (controller == nullptr) {
        std::fprintf(stderr, "intercept-shield: cannot use the game controller: %s\n",
                     common::printable(SDL_GetError()).c_str());
        return true;
      }
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
      // The Pad owns the open controller. If the id is already present nothing is inserted, and
      // the temporary Pad closes this handle again.
      pads_.try_emplace(id, Pad{decltype(Pad::controller)(controller), GamepadKeys(repeat_)});
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
      if (const auto pad = pads_.find(event.cdevice.which); pad != pads_.end()) {
        pad->second.keys.releaseAll(out);  // a key held when the pad goes is let go
        // Erasing closes the controller and destroys its key state, so the releases must be
        // collected first.
        pads_.erase(pad);
      }
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (const auto pad = pads_.find(event.cbutton.which); pad != pads_.end()) {
        // Before the change, because a new press moves the repeat to its own key and a release can
        // end it; a repeat already due would be lost.
        pad->second.keys.repeatDue(now, out);
        pad->second.keys.button(static_cast<SDL_GameControllerButton>(event.cbutton.button),
                                event.type == SDL_CONTROLLERBUTTONDOWN, now, out);
      }
      return true;
    case SDL_CONTROLLERAXISMOTION:
      if (const auto pad = pads_.find(event.caxis.which); pad != pads_.end()) {
        pad->second.keys.repeatDue(now, out);
        pad->second.keys.axis(static_cast<SDL_GameControllerAxis>(event.caxis.axis),
                              event.caxis.value, now, out);
      }
      return true;
    default:
      return false;
  }
}

void Gamepads::repeatDue(std::vector<common::KeyBytes>& out) {
  const Clock::time_point now = now_();
  // Pads keep separate key states, so two of them holding the same key each send their own
  // repeats.
  for (auto& [id, pad] : pads_)
    pad.keys.repeatDue(now, out);
}

std::optional<Gamepads::Clock::duration> Gamepads::untilNextRepeat() const {
  std::optional<Clock::time_point> next;
  for (const auto& [id, pad] : pads_) {
    // The earliest of all pads: with repeats due in 30 ms and 12 ms, the answer is 12 ms.
    if (const auto due = pad.keys.nextRepeat()) next = next ? std::min(*next, *due) : *due;
  }
  if (!next) return std::nullopt;
  // An overdue repeat gives zero rather than a negative wait.
  return std::max(*next - now_(), Clock::duration::zero());
}

}  // namespace host::sdl
