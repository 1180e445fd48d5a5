// Key strokes for the keyboard's tests, as the set-1 bytes a keyboard sends.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "services/keyboard.h"

namespace services::test_keys {

inline constexpr std::uint8_t kLeftShift = 0x2A;
inline constexpr std::uint8_t kCtrl = 0x1D;
inline constexpr std::uint8_t kAlt = 0x38;
inline constexpr std::uint8_t kCapsLock = 0x3A;
inline constexpr std::uint8_t kNumLock = 0x45;
inline constexpr std::uint8_t kScrollLock = 0x46;
inline constexpr std::uint8_t kInsert = 0x52;
inline constexpr std::uint8_t kA = 0x1E;
inline constexpr std::uint8_t kB = 0x30;
inline constexpr std::uint8_t kQ = 0x10;
inline constexpr std::uint8_t kX = 0x2D;
inline constexpr std::uint8_t kZ = 0x2C;  // Y on a German layout

inline void bytes(Keyboard& keyboard, std::initializer_list<std::uint8_t> stream) {
  for (std::uint8_t b : stream)
    keyboard.recordScanByte(b);
}

inline void down(Keyboard& keyboard, std::uint8_t code) {
  keyboard.recordScanByte(code);
}
inline void up(Keyboard& keyboard, std::uint8_t code) {
  keyboard.recordScanByte(code | scan::kBreakBit);
}

// A key struck and released; `character` as a layout-aware host would give it.
inline void press(Keyboard& keyboard, std::uint8_t code,
                  std::optional<std::uint8_t> character = std::nullopt) {
  keyboard.recordScanByte(code, character);
  up(keyboard, code);
}

// One of the keys an enhanced keyboard added (the separate arrow block, ...).
inline void pressExtended(Keyboard& keyboard, std::uint8_t code) {
  bytes(keyboard, {scan::kExtendedPrefix, code, scan::kExtendedPrefix,
                   static_cast<std::uint8_t>(code | scan::kBreakBit)});
}

inline void pressPause(Keyboard& keyboard) {
  bytes(keyboard, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
}

}  // namespace services::test_keys
