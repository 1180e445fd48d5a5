// SDL key events as the PC keyboard's byte stream: scan code set 1, E0h before the extended keys,
// bit 7 for a key-up, and the character that the player's own layout gives a key-down.
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>

#include "host/common/key_event.h"

namespace host::sdl {

// What the keyboard sends for one SDL key event. No bytes for keys the PC keyboard lacks.
common::KeyBytes keyBytesFor(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers,
                             bool pressed);

// Alt+Enter toggles full screen; the game never sees it.
bool togglesFullScreen(SDL_Keycode keycode, std::uint16_t modifiers);

}  // namespace host::sdl
