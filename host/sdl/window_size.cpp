// The window's size from the X server itself.
#include "host/sdl/window_size.h"

#include <SDL.h>
#if !defined(CIS_HAVE_X11)
#undef SDL_VIDEO_DRIVER_X11  // without Xlib's headers: SDL's window information, no X11 part
#endif
#include <SDL_syswm.h>

namespace host::sdl {

std::optional<common::WindowSize> displayedWindowSize(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0) {
    return std::nullopt;
  }
  return common::WindowSize{attributes.width, attributes.height};
#else
  (void)window;
  return std::nullopt;
#endif
}

}  // namespace host::sdl
