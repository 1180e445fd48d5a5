// The size a window really has on its display. Without a window manager, an X server leaves a
// window at its size when it asks for full screen (or back), while SDL takes the size it asked
// for; drawing for that size would show only a corner of the picture.
#pragma once

#include <SDL.h>

#include <optional>

namespace host::sdl {

struct PixelSize {
  int width = 0;
  int height = 0;
  friend constexpr bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The window's size as its display server has it, where it can tell (X11); none elsewhere.
std::optional<PixelSize> displayedWindowSize(SDL_Window* window);

}  // namespace host::sdl
