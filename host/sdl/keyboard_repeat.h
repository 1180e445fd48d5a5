// The keyboard's own typematic repeat, for the keys a game controller holds down.
#pragma once

#include <SDL.h>

#include "host/sdl/gamepad_keys.h"

namespace host::sdl {

// The repeat the display server gives held keys (X11's delay and rate); its default elsewhere.
KeyRepeat keyboardRepeat(SDL_Window* window);

}  // namespace host::sdl
