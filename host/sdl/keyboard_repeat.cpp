// The X server's auto-repeat delay and interval, asked through SDL's window manager info.
#include "host/sdl/keyboard_repeat.h"

#include <SDL.h>
#if !defined(CIS_HAVE_X11)
#undef SDL_VIDEO_DRIVER_X11  // without Xlib's headers: SDL's window information, no X11 part
#endif
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/XKBlib.h>
#endif

namespace host::sdl {

KeyRepeat keyboardRepeat(SDL_Window* window) {
  KeyRepeat repeat;
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return repeat;
  }
  unsigned delayMs = 0;
  unsigned intervalMs = 0;
  if (XkbGetAutoRepeatRate(info.info.x11.display, XkbUseCoreKbd, &delayMs, &intervalMs) &&
      delayMs > 0 && intervalMs > 0) {
    repeat.delay = std::chrono::milliseconds(delayMs);
    repeat.interval = std::chrono::milliseconds(intervalMs);
  }
#else
  (void)window;
#endif
  return repeat;
}

}  // namespace host::sdl
