/*
 * Checks what keyBytesFor makes of an SDL key event, and which key combination the window keeps
 * for itself. A table of cases feeds it scancode, keycode, modifiers and press or release, and
 * compares both halves of the result: the bytes for the keyboard port and the character. The rows
 * keep two sources apart: the bytes follow the scancode, the key's place on the board, while the
 * character follows the keycode, what the layout has there. A second, separate test asks
 * togglesFullScreen about Enter with and without Alt. No case depends on one before it.
 */
#include "host/sdl/key_mapping.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace host::sdl {
namespace {

using namespace host::common;

// One SDL event and what it must turn into. The text in what serves only to name the row when it
// fails.
struct KeyCase {
  const char* what;
  SDL_Scancode scancode;
  SDL_Keycode keycode;
  std::uint16_t modifiers;
  bool pressed;
  // Empty where the key must send nothing, as for a release of Pause or a key the PC keyboard does
  // not have.
  std::vector<std::uint8_t> bytes;
  // An empty optional and a character of 0 are different expectations: the dedicated arrows must
  // carry 0 when pressed, the keypad's arrows no character. Every release in the table expects
  // none.
  std::optional<std::uint8_t> character;
};

// Copies the key's bytes into a vector, so that a failed comparison prints whole sequences. The
// braces hold two iterators, which cannot convert to bytes, so the vector's range constructor is
// taken; a key without bytes gives an empty vector.
std::vector<std::uint8_t> bytesOf(const KeyBytes& key) {
  return {key.view().begin(), key.view().end()};
}

// A release sets bit 7 of the make code: F1 goes from 0x3B to 0xBB. On an extended key the 0xE0
// prefix stays as it is and only the code after it changes, so Delete's release is 0xE0, 0xD3.
// Shift and Caps Lock cancel each other out, which is why q under both stays small.
TEST(KeyMapping, SdlKeysBecomeSetOneBytesWithTheLayoutsCharacter) {
  const std::vector<KeyCase> cases = {
      {"F1 fires", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, true, {0x3B}, std::nullopt},
      {"F1 released", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, false, {0xBB}, std::nullopt},
      {"keypad 8 is Up, Num Lock or not",
       SDL_SCANCODE_KP_8,
       SDLK_KP_8,
       KMOD_NUM,
       true,
       {0x48},
       std::nullopt},
      {"keypad 4 is Left", SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NONE, true, {0x4B}, std::nullopt},
      {"keypad 6 is Right", SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_NONE, true, {0x4D}, std::nullopt},
      {"keypad 2 is Down", SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_NONE, true, {0x50}, std::nullopt},
      // The dedicated arrows arrive as the keypad's, unprefixed, so the game's traps take them.
      {"arrow Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, true, {0x48}, 0},
      {"arrow Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NUM, true, {0x4B}, 0},
      {"arrow Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_SHIFT, true, {0x4D}, 0},
      {"arrow Down released", SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE, false, {0xD0}, std::nullopt},
      {"q", SDL_SCANCODE_Q, SDLK_q, KMOD_NONE, true, {0x10}, 'q'},
      {"Shift+q", SDL_SCANCODE_Q, SDLK_q, KMOD_LSHIFT, true, {0x10}, 'Q'},
      {"Caps Lock q", SDL_SCANCODE_Q, SDLK_q, KMOD_CAPS, true, {0x10}, 'Q'},
      {"Shift with Caps Lock", SDL_SCANCODE_Q, SDLK_q, KMOD_RSHIFT | KMOD_CAPS, true, {0x10}, 'q'},
      {"Ctrl+c", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, true, {0x2E}, 0x03},
      {"Alt+x leaves it to the machine",
       SDL_SCANCODE_X,
       SDLK_x,
       KMOD_LALT,
       true,
       {0x2D},
       std::nullopt},
      // A German layout: the key where US has Z says y, and answers yes.
      {"German y", SDL_SCANCODE_Z, SDLK_y, KMOD_NONE, true, {0x2C}, 'y'},
      {"German Z", SDL_SCANCODE_Y, SDLK_z, KMOD_LSHIFT, true, {0x15}, 'Z'},
      {"n released", SDL_SCANCODE_N, SDLK_n, KMOD_NONE, false, {0xB1}, std::nullopt},
      {"digit 7", SDL_SCANCODE_7, SDLK_7, KMOD_NONE, true, {0x08}, '7'},
      {"digit 0", SDL_SCANCODE_0, SDLK_0, KMOD_NONE, true, {0x0B}, '0'},
      {"Shift+1 is the machine's", SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT, true, {0x02}, std::nullopt},
      {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, true, {0x39}, ' '},
      {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, true, {0x1C}, 0x0D},
      {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, true, {0xE0, 0x1C}, 0x0D},
      {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, true, {0x01}, 0x1B},
      {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, true, {0x0E}, 0x08},
      {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, true, {0x0F}, 0x09},
      {"Left Shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_NONE, true, {0x2A}, std::nullopt},
      {"Left Shift released",
       SDL_SCANCODE_LSHIFT,
       SDLK_LSHIFT,
       KMOD_NONE,
       false,
       {0xAA},
       std::nullopt},
      {"right Ctrl is extended",
       SDL_SCANCODE_RCTRL,
       SDLK_RCTRL,
       KMOD_NONE,
       true,
       {0xE0, 0x1D},
       std::nullopt},
      {"Home is extended",
       SDL_SCANCODE_HOME,
       SDLK_HOME,
       KMOD_NONE,
       true,
       {0xE0, 0x47},
       std::nullopt},
      {"Delete released",
       SDL_SCANCODE_DELETE,
       SDLK_DELETE,
       KMOD_NONE,
       false,
       {0xE0, 0xD3},
       std::nullopt},
      {"Num Lock",
       SDL_SCANCODE_NUMLOCKCLEAR,
       SDLK_NUMLOCKCLEAR,
       KMOD_LCTRL,
       true,
       {0x45},
       std::nullopt},
      {"Pause sends all six bytes",
       SDL_SCANCODE_PAUSE,
       SDLK_PAUSE,
       KMOD_NONE,
       true,
       {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5},
       std::nullopt},
      {"Pause sends nothing on release",
       SDL_SCANCODE_PAUSE,
       SDLK_PAUSE,
       KMOD_NONE,
       false,
       {},
       std::nullopt},
      {"Ctrl+Pause is Break",
       SDL_SCANCODE_PAUSE,
       SDLK_PAUSE,
       KMOD_LCTRL,
       true,
       {0xE0, 0x46, 0xE0, 0xC6},
       std::nullopt},
      {"a key the PC lacks",
       SDL_SCANCODE_AUDIOPLAY,
       SDLK_AUDIOPLAY,
       KMOD_NONE,
       true,
       {},
       std::nullopt},
  };
  for (const KeyCase& c : cases) {
    // Without the row's name a failure would show only bytes, since all rows share the
    // expectations below.
    SCOPED_TRACE(c.what);
    const KeyBytes key = keyBytesFor(c.scancode, c.keycode, c.modifiers, c.pressed);
    EXPECT_EQ(bytesOf(key), c.bytes);
    // Compares the optionals themselves, so a 0 where no character is expected, or the reverse,
    // fails.
    EXPECT_EQ(key.character, c.character);
  }
}

// Either Alt goes with either Enter, but Ctrl held as well gives the key back to the game. Another
// key with Alt, here y, is not the window's.
TEST(KeyMapping, AltEnterBelongsToTheWindow) {
  EXPECT_TRUE(togglesFullScreen(SDLK_RETURN, KMOD_LALT));
  EXPECT_TRUE(togglesFullScreen(SDLK_KP_ENTER, KMOD_RALT));
  EXPECT_FALSE(togglesFullScreen(SDLK_RETURN, KMOD_NONE));
  EXPECT_FALSE(togglesFullScreen(SDLK_RETURN, KMOD_LALT | KMOD_LCTRL));
  EXPECT_FALSE(togglesFullScreen(SDLK_y, KMOD_LALT));
}

}  // namespace
}  // namespace host::sdl
