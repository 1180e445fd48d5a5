// Whether the window can have a display: SDL's video started for the scope, Wayland left out
// where it cannot be reached, and the reason said when no display answers.
#pragma once

#include <SDL.h>

#include "host/sdl/audio_output.h"

namespace host::sdl {

// Initialises SDL's video for the scope, and quits SDL after it.
struct SdlVideo {
  bool ok = SDL_Init(SDL_INIT_VIDEO) == 0;
  ~SdlVideo() {
    // Quitting SDL would close a stalled sound device that was left open, and wait for it for
    // good. The process is ending: the video alone goes.
    if (audioDeviceLeftOpen()) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return;
    }
    SDL_Quit();
  }
};

// Where the user chose no video driver and no Wayland display can be reached, SDL is kept to the
// others (before SdlVideo starts).
void skipUnreachableWayland();

// False, with the reason on standard error, when SDL's video did not start or found no display.
bool hasUsableDisplay(const SdlVideo& video);

}  // namespace host::sdl
