// The table from SDL's key positions to set-1 scan codes, and the characters of the layout.
#include "host/sdl/key_mapping.h"

#include "host/common/layout_character.h"
#include "services/pc_keys.h"

namespace host::sdl {

namespace {

using services::PcKey;
namespace pc_key = services::pc_key;

// SDL scancodes name key positions, as set-1 scan codes do, so the table holds for any layout.
PcKey pcKeyOf(SDL_Scancode scancode) {
  // SDL numbers A to Z without gaps, so the offset from A runs 0 to 25 and indexes the letter
  // table directly: C gives 2.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return pc_key::kLetters[static_cast<std::size_t>(scancode - SDL_SCANCODE_A)];
  }
  // SDL orders the digit row 1 to 9, then 0.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    // The 3 key lies two past the 1 key, so it gives digit(3).
    return pc_key::digit(1 + (scancode - SDL_SCANCODE_1));
  }
  // Zero needs its own line: it comes right after 9 in SDL's order, so the sum above would make it
  // 10.
  if (scancode == SDL_SCANCODE_0) return pc_key::digit(0);
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    // F1 to F12 are contiguous in SDL, so F12 gives 1 + 11 = 12. F13 and later have separate
    // numbers and end in the default case.
    return pc_key::functionKey(1 + (scancode - SDL_SCANCODE_F1));
  }
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE:
      return pc_key::kEscape;
    case SDL_SCANCODE_MINUS:
      return pc_key::kMinus;
    case SDL_SCANCODE_EQUALS:
      return pc_key::kEquals;
    case SDL_SCANCODE_BACKSPACE:
      return pc_key::kBackspace;
    case SDL_SCANCODE_TAB:
      return pc_key::kTab;
    case SDL_SCANCODE_LEFTBRACKET:
      return pc_key::kLeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET:
      return pc_key::kRightBracket;
    case SDL_SCANCODE_RETURN:
      return pc_key::kEnter;
    case SDL_SCANCODE_LCTRL:
      return pc_key::kLeftCtrl;
    case SDL_SCANCODE_SEMICOLON:
      return pc_key::kSemicolon;
    case SDL_SCANCODE_APOSTROPHE:
      return pc_key::kApostrophe;
    case SDL_SCANCODE_GRAVE:
      return pc_key::kGrave;
    case SDL_SCANCODE_LSHIFT:
      return pc_key::kLeftShift;
    case SDL_SCANCODE_BACKSLASH:
      return pc_key::kBackslash;
    case SDL_SCANCODE_NONUSHASH:
      // The key beside Enter on ISO keyboards takes the place of the US backslash key and shares
      // its scan code, so both SDL positions give one PcKey.
      return pc_key::kBackslash;
    case SDL_SCANCODE_COMMA:
      return pc_key::kComma;
    case SDL_SCANCODE_PERIOD:
      return pc_key::kPeriod;
    case SDL_SCANCODE_SLASH:
      return pc_key::kSlash;
    case SDL_SCANCODE_RSHIFT:
      return pc_key::kRightShift;
    case SDL_SCANCODE_KP_MULTIPLY:
      return pc_key::kKeypadMultiply;
    case SDL_SCANCODE_LALT:
      return pc_key::kLeftAlt;
    case SDL_SCANCODE_SPACE:
      return pc_key::kSpace;
    case SDL_SCANCODE_CAPSLOCK:
      return pc_key::kCapsLock;
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return pc_key::kNumLock;
    case SDL_SCANCODE_SCROLLLOCK:
      return pc_key::kScrollLock;
    case SDL_SCANCODE_KP_7:
      return pc_key::kKeypad7;
    case SDL_SCANCODE_KP_8:
      // The keypad maps by position whatever Num Lock says. The 8, 4, 6 and 2 keys give the same
      // PcKeys as the dedicated arrows below.
      return pc_key::kKeypadUp;
    case SDL_SCANCODE_KP_9:
      return pc_key::kKeypad9;
    case SDL_SCANCODE_KP_MINUS:
      return pc_key::kKeypadMinus;
    case SDL_SCANCODE_KP_4:
      return pc_key::kKeypadLeft;
    case SDL_SCANCODE_KP_5:
      return pc_key::kKeypad5;
    case SDL_SCANCODE_KP_6:
      return pc_key::kKeypadRight;
    case SDL_SCANCODE_KP_PLUS:
      return pc_key::kKeypadPlus;
    case SDL_SCANCODE_KP_1:
      return pc_key::kKeypad1;
    case SDL_SCANCODE_KP_2:
      return pc_key::kKeypadDown;
    case SDL_SCANCODE_KP_3:
      return pc_key::kKeypad3;
    case SDL_SCANCODE_KP_0:
      return pc_key::kKeypad0;
    case SDL_SCANCODE_KP_PERIOD:
      return pc_key::kKeypadPeriod;
    case SDL_SCANCODE_NONUSBACKSLASH:
      return pc_key::kExtraBackslash;
    // The game tells its player to use the arrow keys, and most keyboards have no keypad: the
    // dedicated arrows are delivered as the keypad's, without the prefix.
    case SDL_SCANCODE_UP:
      return pc_key::kKeypadUp;
    case SDL_SCANCODE_LEFT:
      return pc_key::kKeypadLeft;
    case SDL_SCANCODE_RIGHT:
      return pc_key::kKeypadRight;
    case SDL_SCANCODE_DOWN:
      return pc_key::kKeypadDown;
    // The enhanced keyboard's extra keys.
    case SDL_SCANCODE_KP_ENTER:
      // A separate key from the main Enter here, though layoutKeyOf gives both the same kind, so
      // they differ in scan bytes and not in layout key.
      return pc_key::kKeypadEnter;
    case SDL_SCANCODE_RCTRL:
      return pc_key::kRightCtrl;
    case SDL_SCANCODE_KP_DIVIDE:
      return pc_key::kKeypadDivide;
    case SDL_SCANCODE_RALT:
      return pc_key::kRightAlt;
    case SDL_SCANCODE_HOME:
      return pc_key::kHome;
    case SDL_SCANCODE_PAGEUP:
      return pc_key::kPageUp;
    case SDL_SCANCODE_END:
      return pc_key::kEnd;
    case SDL_SCANCODE_PAGEDOWN:
      return pc_key::kPageDown;
    case SDL_SCANCODE_INSERT:
      return pc_key::kInsert;
    case SDL_SCANCODE_DELETE:
      return pc_key::kDelete;
    case SDL_SCANCODE_LGUI:
      return pc_key::kLeftWindows;
    case SDL_SCANCODE_RGUI:
      return pc_key::kRightWindows;
    case SDL_SCANCODE_APPLICATION:
      return pc_key::kMenu;
    default:
      // An empty PcKey stands for a key without a set-1 code here; keyBytesFor then looks at the
      // byte count before it asks for a character.
      return {};
  }
}

// What the player's layout makes of the key, for the buffer character.
common::LayoutKey layoutKeyOf(SDL_Scancode scancode, SDL_Keycode keycode, bool upperCase) {
  using Kind = common::LayoutKey::Kind;
  // Letters go by keycode, not position, so the layout decides: on a French keyboard the key at
  // the US Q position has keycode a and counts as the letter a, while its scan code stays Q's.
  // With upperCase set, SDLK_c gives 'A' + 2 = 'C'.
  if (keycode >= SDLK_a && keycode <= SDLK_z) {
    return {Kind::letter, static_cast<char>((upperCase ? 'A' : 'a') + (keycode - SDLK_a))};
  }
  // SDL's digit keycodes are their ASCII values, so the cast is the character itself. Shift is not
  // applied here; it reaches layoutCharacter as a separate flag.
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return {Kind::digit, static_cast<char>(keycode)};
  // Arrows are told by position. Keypad 8 sends the same scan code as Up, but is not an arrow for
  // the character.
  switch (scancode) {
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_DOWN:
      return {Kind::arrow};
    default:
      break;
  }
  switch (keycode) {
    case SDLK_SPACE:
      return {Kind::space};
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return {Kind::enter};
    case SDLK_ESCAPE:
      return {Kind::escape};
    case SDLK_BACKSPACE:
      return {Kind::backspace};
    case SDLK_TAB:
      return {Kind::tab};
    default:
      return {};
  }
}

std::optional<std::uint8_t> characterOf(SDL_Scancode scancode, SDL_Keycode keycode,
                                        std::uint16_t modifiers) {
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool capsLock = (modifiers & KMOD_CAPS) != 0;
  // Shift and Caps Lock cancel each other for letter case: either alone gives upper case, both
  // together give lower case. Only the case takes Caps Lock into account; the shift flag passed on
  // is the Shift key alone.
  return common::layoutCharacter(
      layoutKeyOf(scancode, keycode, shift != capsLock),
      {.shift = shift, .ctrl = (modifiers & KMOD_CTRL) != 0, .alt = (modifiers & KMOD_ALT) != 0});
}

}  // namespace

// Pause and Print Screen are answered first because their byte sequences do not fit the one-key
// table in pcKeyOf. All other keys go through that table and strokeBytes. The pad's keys come this
// way too, with KMOD_NONE, so its Y key is looked up as a lower-case y.
common::KeyBytes keyBytesFor(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers,
                             bool pressed) {
  if (scancode == SDL_SCANCODE_PAUSE) {
    // Ctrl matters because a PC keyboard sends a different sequence for Ctrl+Pause, which is
    // Break.
    return common::pauseKeyBytes(pressed, (modifiers & KMOD_CTRL) != 0);
  }
  if (scancode == SDL_SCANCODE_PRINTSCREEN) return common::printScreenBytes(pressed);
  common::KeyBytes out = common::strokeBytes(pcKeyOf(scancode), pressed);
  // A character belongs to a key-down that has bytes. Key-ups and keys outside the table leave the
  // field as strokeBytes set it.
  if (pressed && out.count != 0) out.character = characterOf(scancode, keycode, modifiers);
  return out;
}

// KMOD_ALT covers both Alt keys, so either will do, and the keypad's Enter counts as well. Ctrl,
// Shift or the GUI key held along with Alt rules the toggle out, but the lock keys are not looked
// at: Alt+Enter with Caps Lock on still toggles.
bool togglesFullScreen(SDL_Keycode keycode, std::uint16_t modifiers) {
  return (keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER) && (modifiers & KMOD_ALT) != 0 &&
         (modifiers & (KMOD_CTRL | KMOD_SHIFT | KMOD_GUI)) == 0;
}

}  // namespace host::sdl
