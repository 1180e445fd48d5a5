// The machine's own translation of a key-down into a keyboard-buffer entry, for the US layout.
#pragma once

#include <cstdint>
#include <optional>

#include "services/key_buffer.h"

namespace services {

// The shift and lock state that the translation depends on.
struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool capsLock = false;
  bool numLock = false;
};

// The buffer entry of a key-down of set-1 `scanCode` (bit 7 clear), `extended` when it followed an
// E0h prefix; nothing for keys that give no entry (modifiers, locks, combinations the machine
// drops). Function keys, arrows and the other editing keys give character 0 with their scan code;
// the grey editing keys give the same scan codes as their keypad twins. Alt takes precedence over
// Ctrl, and Ctrl over Shift.
std::optional<KeyBufferEntry> translateUsKey(std::uint8_t scanCode, bool extended,
                                             KeyModifiers modifiers);

}  // namespace services
