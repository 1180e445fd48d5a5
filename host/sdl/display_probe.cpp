#include "host/sdl/display_probe.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "host/common/quoted.h"

namespace host::sdl {

namespace {

// SDL falls back on drivers that draw into memory when no display answers; unless the user
// asked for one of them, that is no display for a game.
bool hasDisplay() {
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  if (driver != "offscreen" && driver != "dummy") return true;
  const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  return requested != nullptr && driver == requested;
}

bool isSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

}  // namespace

// Without a runtime folder no Wayland display can be reached (unless named by an absolute
// path), and trying prints the Wayland library's own complaint: where the user chose no video
// driver, SDL is then kept to the others.
void skipUnreachableWayland() {
  if (isSet("SDL_VIDEODRIVER") || isSet("XDG_RUNTIME_DIR")) return;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland != nullptr && *wayland == '/') return;
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11,kmsdrm", SDL_HINT_DEFAULT);
}

bool hasUsableDisplay(const SdlVideo& video) {
  if (video.ok && hasDisplay()) return true;
  if (isSet("SDL_VIDEODRIVER")) {
    std::fprintf(stderr, "intercept-shield: cannot open a window with SDL_VIDEODRIVER=%s (%s)\n",
                 common::printable(std::getenv("SDL_VIDEODRIVER")).c_str(),
                 video.ok ? "no display" : common::printable(SDL_GetError()).c_str());
  } else if (isSet("DISPLAY")) {
    std::fprintf(stderr, "intercept-shield: cannot open a window, no display answers at %s\n",
                 common::printable(std::getenv("DISPLAY")).c_str());
  } else {
    std::fputs("intercept-shield: cannot open a window, no display (is DISPLAY set?)\n", stderr);
  }
  return false;
}

}  // namespace host::sdl
