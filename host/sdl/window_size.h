// The size a window really has on its display. Without a window manager, an X server leaves a
// window at its size when it asks for full screen (or back), while SDL takes the size it asked
// for; drawing for that size would show only a corner of the picture.
#pragma once

#include <SDL.h>

#include <optional>

#include "host/common/picture_geometry.h"

namespace host::sdl {

// The window's size as its display server has it, where it can tell (X11); none elsewhere.
std::optional<common::WindowSize> displayedWindowSize(SDL_Window* window);

}  // namespace host::sdl
