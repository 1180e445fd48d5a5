// The table from SDL's key positions to set-1 scan codes, and the characters of the layout.
#include "host/sdl/key_mapping.h"

#include "services/keyboard.h"

namespace host::sdl {

namespace {

struct ScanCode {
  std::uint8_t code = 0;  // 0: the PC keyboard has no such key
  bool extended = false;  // sent after an E0h prefix
};

// SDL scancodes name key positions, as set-1 scan codes do, so the table holds for any layout.
ScanCode scanCodeOf(SDL_Scancode scancode) {
  // Letters A to Z, in SDL's alphabetical order.
  static constexpr std::array<std::uint8_t, 26> kLetters = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return {kLetters[static_cast<std::size_t>(scancode - SDL_SCANCODE_A)]};
  }
  // 1 to 9, then 0: 02h to 0Bh.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
    return {static_cast<std::uint8_t>(0x02 + (scancode - SDL_SCANCODE_1))};
  }
  // F1 to F10: 3Bh to 44h.
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    return {static_cast<std::uint8_t>(services::scan::kF1 + (scancode - SDL_SCANCODE_F1))};
  }
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE:
      return {0x01};
    case SDL_SCANCODE_MINUS:
      return {0x0C};
    case SDL_SCANCODE_EQUALS:
      return {0x0D};
    case SDL_SCANCODE_BACKSPACE:
      return {0x0E};
    case SDL_SCANCODE_TAB:
      return {0x0F};
    case SDL_SCANCODE_LEFTBRACKET:
      return {0x1A};
    case SDL_SCANCODE_RIGHTBRACKET:
      return {0x1B};
    case SDL_SCANCODE_RETURN:
      return {0x1C};
    case SDL_SCANCODE_LCTRL:
      return {0x1D};
    case SDL_SCANCODE_SEMICOLON:
      return {0x27};
    case SDL_SCANCODE_APOSTROPHE:
      return {0x28};
    case SDL_SCANCODE_GRAVE:
      return {0x29};
    case SDL_SCANCODE_LSHIFT:
      return {0x2A};
    case SDL_SCANCODE_BACKSLASH:
      return {0x2B};
    case SDL_SCANCODE_NONUSHASH:
      return {0x2B};
    case SDL_SCANCODE_COMMA:
      return {0x33};
    case SDL_SCANCODE_PERIOD:
      return {0x34};
    case SDL_SCANCODE_SLASH:
      return {0x35};
    case SDL_SCANCODE_RSHIFT:
      return {0x36};
    case SDL_SCANCODE_KP_MULTIPLY:
      return {0x37};
    case SDL_SCANCODE_LALT:
      return {0x38};
    case SDL_SCANCODE_SPACE:
      return {0x39};
    case SDL_SCANCODE_CAPSLOCK:
      return {0x3A};
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return {0x45};
    case SDL_SCANCODE_SCROLLLOCK:
      return {0x46};
    case SDL_SCANCODE_KP_7:
      return {0x47};
    case SDL_SCANCODE_KP_8:
      return {services::scan::kUp};
    case SDL_SCANCODE_KP_9:
      return {0x49};
    case SDL_SCANCODE_KP_MINUS:
      return {0x4A};
    case SDL_SCANCODE_KP_4:
      return {services::scan::kLeft};
    case SDL_SCANCODE_KP_5:
      return {0x4C};
    case SDL_SCANCODE_KP_6:
      return {services::scan::kRight};
    case SDL_SCANCODE_KP_PLUS:
      return {0x4E};
    case SDL_SCANCODE_KP_1:
      return {0x4F};
    case SDL_SCANCODE_KP_2:
      return {services::scan::kDown};
    case SDL_SCANCODE_KP_3:
      return {0x51};
    case SDL_SCANCODE_KP_0:
      return {0x52};
    case SDL_SCANCODE_KP_PERIOD:
      return {0x53};
    case SDL_SCANCODE_NONUSBACKSLASH:
      return {0x56};
    case SDL_SCANCODE_F11:
      return {0x57};
    case SDL_SCANCODE_F12:
      return {0x58};
    // The game tells its player to use the arrow keys, and most keyboards have no keypad: the
    // dedicated arrows are delivered as the keypad's, without the prefix.
    case SDL_SCANCODE_UP:
      return {services::scan::kUp};
    case SDL_SCANCODE_LEFT:
      return {services::scan::kLeft};
    case SDL_SCANCODE_RIGHT:
      return {services::scan::kRight};
    case SDL_SCANCODE_DOWN:
      return {services::scan::kDown};
    // The enhanced keyboard's extra keys.
    case SDL_SCANCODE_KP_ENTER:
      return {0x1C, true};
    case SDL_SCANCODE_RCTRL:
      return {0x1D, true};
    case SDL_SCANCODE_KP_DIVIDE:
      return {0x35, true};
    case SDL_SCANCODE_RALT:
      return {0x38, true};
    case SDL_SCANCODE_HOME:
      return {0x47, true};
    case SDL_SCANCODE_PAGEUP:
      return {0x49, true};
    case SDL_SCANCODE_END:
      return {0x4F, true};
    case SDL_SCANCODE_PAGEDOWN:
      return {0x51, true};
    case SDL_SCANCODE_INSERT:
      return {0x52, true};
    case SDL_SCANCODE_DELETE:
      return {0x53, true};
    case SDL_SCANCODE_LGUI:
      return {0x5B, true};
    case SDL_SCANCODE_RGUI:
      return {0x5C, true};
    case SDL_SCANCODE_APPLICATION:
      return {0x5D, true};
    default:
      return {};
  }
}

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kNoCharacter = 0;  // a buffer entry of the scan code alone

// The character a key-down of the player's layout gives, where the host knows it better than
// the machine's US layout does.
std::optional<std::uint8_t> characterOf(SDL_Scancode scancode, SDL_Keycode keycode,
                                        std::uint16_t modifiers) {
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool capsLock = (modifiers & KMOD_CAPS) != 0;
  if (keycode >= SDLK_a && keycode <= SDLK_z) {
    if (alt) return std::nullopt;
    const auto index = static_cast<std::uint8_t>(keycode - SDLK_a);
    if (ctrl) return static_cast<std::uint8_t>(index + 1);  // Ctrl+A is 01h
    return static_cast<std::uint8_t>((shift != capsLock ? 'A' : 'a') + index);
  }
  if (keycode >= SDLK_0 && keycode <= SDLK_9) {
    if (shift || ctrl || alt) return std::nullopt;
    return static_cast<std::uint8_t>(keycode);
  }
  switch (scancode) {
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_DOWN:
      // Arrows whatever the machine thinks of Num Lock: they share the keypad digits' codes.
      return kNoCharacter;
    default:
      break;
  }
  if (ctrl || alt) return std::nullopt;
  switch (keycode) {
    case SDLK_SPACE:
      return static_cast<std::uint8_t>(' ');
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return kCarriageReturn;
    case SDLK_ESCAPE:
      return kEscape;
    case SDLK_BACKSPACE:
      return kBackspace;
    case SDLK_TAB:
      return shift ? std::nullopt : std::optional<std::uint8_t>(kTab);
    default:
      return std::nullopt;
  }
}

void append(KeyBytes& out, std::uint8_t byte) {
  out.bytes[out.count++] = byte;
}

}  // namespace

KeyBytes keyBytesFor(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers,
                     bool pressed) {
  KeyBytes out;
  if (scancode == SDL_SCANCODE_PAUSE) {
    // The key sends all of its make and break at once on its press, and nothing on release;
    // with Ctrl it is Break instead.
    if (!pressed) return out;
    if ((modifiers & KMOD_CTRL) != 0) {
      for (std::uint8_t byte : {0xE0, 0x46, 0xE0, 0xC6})
        append(out, byte);
    } else {
      for (std::uint8_t byte : {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5})
        append(out, byte);
    }
    return out;
  }
  if (scancode == SDL_SCANCODE_PRINTSCREEN) {
    // Print Screen is two extended codes: a fake Shift and the key itself.
    const std::uint8_t bit = pressed ? 0 : services::scan::kBreakBit;
    const std::array<std::uint8_t, 2> codes =
        pressed ? std::array<std::uint8_t, 2>{0x2A, 0x37} : std::array<std::uint8_t, 2>{0x37, 0x2A};
    for (std::uint8_t code : codes) {
      append(out, services::scan::kExtendedPrefix);
      append(out, static_cast<std::uint8_t>(code | bit));
    }
    return out;
  }
  const ScanCode scan = scanCodeOf(scancode);
  if (scan.code == 0) return out;
  if (scan.extended) append(out, services::scan::kExtendedPrefix);
  append(out,
         pressed ? scan.code : static_cast<std::uint8_t>(scan.code | services::scan::kBreakBit));
  if (pressed) out.character = characterOf(scancode, keycode, modifiers);
  return out;
}

bool togglesFullScreen(SDL_Keycode keycode, std::uint16_t modifiers) {
  return (keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER) && (modifiers & KMOD_ALT) != 0 &&
         (modifiers & (KMOD_CTRL | KMOD_SHIFT | KMOD_GUI)) == 0;
}

}  // namespace host::sdl
