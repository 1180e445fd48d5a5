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

// Where no window manager runs on the window's X server (a kiosk, a cabinet), nobody grants full
// screen, and the window must place itself: its place and size on the screen there, none where a
// window manager (or another display server) is in charge.
std::optional<SDL_Rect> unmanagedWindowPlace(SDL_Window* window);
// Moves and sizes such a window to `place`, as a window manager would have.
void placeUnmanagedWindow(SDL_Window* window, const SDL_Rect& place);

}  // namespace host::sdl
