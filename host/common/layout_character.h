// The keyboard-buffer character a key-down gives, by the player's own layout: the rules both the
// window and the page follow, fed with what each learns of the key from its own events.
#pragma once

#include <cstdint>
#include <optional>

namespace host::common {

// What a key is on the player's layout, as far as its buffer character goes.
struct LayoutKey {
  enum class Kind : std::uint8_t {
    other,
    letter,
    digit,
    space,
    enter,
    escape,
    backspace,
    tab,
    arrow
  };
  Kind kind = Kind::other;
  // A letter in the case the layout gives it with Shift and Caps Lock applied, or a digit.
  char glyph = 0;
};

struct HeldModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The character of the key-down's buffer entry; none lets the machine's US layout decide.
// The arrows have none (0) whatever the machine thinks of Num Lock: they share the keypad
// digits' codes.
std::optional<std::uint8_t> layoutCharacter(LayoutKey key, HeldModifiers held);

}  // namespace host::common
