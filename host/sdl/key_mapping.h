// SDL key events as the PC keyboard's byte stream: scan code set 1, E0h before the extended keys,
// bit 7 for a key-up, and the character that the player's own layout gives a key-down.
#pragma once

#include <SDL_keyboard.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace host::sdl {

struct KeyBytes {
  std::array<std::uint8_t, 6> bytes{};  // the longest sequence is the Pause key's
  std::size_t count = 0;
  // For a key-down, the character of its keyboard-buffer entry; none lets the machine's own
  // US layout decide. It goes with the last byte.
  std::optional<std::uint8_t> character;

  std::span<const std::uint8_t> view() const { return std::span(bytes).first(count); }
};

// What the keyboard sends for one SDL key event. No bytes for keys the PC keyboard lacks.
KeyBytes keyBytesFor(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers,
                     bool pressed);

// Alt+Enter toggles full screen; the game never sees it.
bool togglesFullScreen(SDL_Keycode keycode, std::uint16_t modifiers);

}  // namespace host::sdl
