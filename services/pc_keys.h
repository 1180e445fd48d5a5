// The PC keyboard's keys as the machine hears them: scan code set 1, which the keyboard
// controller hands to the machine. A key-down sends its make code, the key-up the same code with
// bit 7 set; the keys that the enhanced keyboard added send E0h first; Pause sends
// E1 1D 45 E1 9D C5 on its press and nothing on release. Every host maps its own key codes onto
// this one table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace services {

namespace scan {
inline constexpr std::uint8_t kExtendedPrefix = 0xE0;
inline constexpr std::uint8_t kPausePrefix = 0xE1;
inline constexpr std::uint8_t kBreakBit = 0x80;
}  // namespace scan

// One key of the keyboard: its make code, and whether it is sent behind the E0h prefix.
struct PcKey {
  std::uint8_t make = 0;  // 0: the PC keyboard has no such key
  bool extended = false;

  constexpr bool exists() const { return make != 0; }
  friend constexpr bool operator==(PcKey, PcKey) = default;
};

namespace pc_key {
inline constexpr PcKey kEscape{0x01};
inline constexpr PcKey kMinus{0x0C};
inline constexpr PcKey kEquals{0x0D};
inline constexpr PcKey kBackspace{0x0E};
inline constexpr PcKey kTab{0x0F};
inline constexpr PcKey kLeftBracket{0x1A};
inline constexpr PcKey kRightBracket{0x1B};
inline constexpr PcKey kEnter{0x1C};
inline constexpr PcKey kLeftCtrl{0x1D};
inline constexpr PcKey kSemicolon{0x27};
inline constexpr PcKey kApostrophe{0x28};
inline constexpr PcKey kGrave{0x29};
inline constexpr PcKey kLeftShift{0x2A};
inline constexpr PcKey kBackslash{0x2B};
inline constexpr PcKey kComma{0x33};
inline constexpr PcKey kPeriod{0x34};
inline constexpr PcKey kSlash{0x35};
inline constexpr PcKey kRightShift{0x36};
inline constexpr PcKey kKeypadMultiply{0x37};
inline constexpr PcKey kLeftAlt{0x38};
inline constexpr PcKey kSpace{0x39};
inline constexpr PcKey kCapsLock{0x3A};
inline constexpr PcKey kNumLock{0x45};
inline constexpr PcKey kScrollLock{0x46};
// The numeric keypad: digits with Num Lock, else the editing keys and the arrows.
inline constexpr PcKey kKeypad7{0x47};
inline constexpr PcKey kKeypadUp{0x48};  // 8
inline constexpr PcKey kKeypad9{0x49};
inline constexpr PcKey kKeypadMinus{0x4A};
inline constexpr PcKey kKeypadLeft{0x4B};  // 4
inline constexpr PcKey kKeypad5{0x4C};
inline constexpr PcKey kKeypadRight{0x4D};  // 6
inline constexpr PcKey kKeypadPlus{0x4E};
inline constexpr PcKey kKeypad1{0x4F};
inline constexpr PcKey kKeypadDown{0x50};  // 2
inline constexpr PcKey kKeypad3{0x51};
inline constexpr PcKey kKeypad0{0x52};  // Insert
inline constexpr PcKey kKeypadPeriod{0x53};
inline constexpr PcKey kExtraBackslash{0x56};  // beside the left Shift of 102-key boards
inline constexpr PcKey kF11{0x57};
inline constexpr PcKey kF12{0x58};
// The enhanced keyboard's additions, behind E0h.
inline constexpr PcKey kKeypadEnter{0x1C, true};
inline constexpr PcKey kRightCtrl{0x1D, true};
inline constexpr PcKey kKeypadDivide{0x35, true};
inline constexpr PcKey kRightAlt{0x38, true};
inline constexpr PcKey kHome{0x47, true};
inline constexpr PcKey kGreyUp{0x48, true};
inline constexpr PcKey kPageUp{0x49, true};
inline constexpr PcKey kGreyLeft{0x4B, true};
inline constexpr PcKey kGreyRight{0x4D, true};
inline constexpr PcKey kEnd{0x4F, true};
inline constexpr PcKey kGreyDown{0x50, true};
inline constexpr PcKey kPageDown{0x51, true};
inline constexpr PcKey kInsert{0x52, true};
inline constexpr PcKey kDelete{0x53, true};
inline constexpr PcKey kLeftWindows{0x5B, true};
inline constexpr PcKey kRightWindows{0x5C, true};
inline constexpr PcKey kMenu{0x5D, true};

// The letters A-Z in alphabetical order.
inline constexpr std::array<PcKey, 26> kLetters = {{
    {0x1E}, {0x30}, {0x2E}, {0x20}, {0x12}, {0x21}, {0x22}, {0x23}, {0x17},
    {0x24}, {0x25}, {0x26}, {0x32}, {0x31}, {0x18}, {0x19}, {0x10}, {0x13},
    {0x1F}, {0x14}, {0x16}, {0x2F}, {0x11}, {0x2D}, {0x15}, {0x2C},
}};
constexpr PcKey letter(char c) {
  return kLetters[static_cast<std::size_t>((c >= 'a' ? c - 'a' : c - 'A'))];
}
// The digit row: 1-9 are 02h-0Ah, 0 is 0Bh.
constexpr PcKey digit(int d) {
  return {static_cast<std::uint8_t>(d == 0 ? 0x0B : 0x01 + d)};
}
// F1-F10 are 3Bh-44h; F11 and F12 came later and lie elsewhere.
inline constexpr PcKey kF1{0x3B};
inline constexpr PcKey kF10{0x44};
constexpr PcKey functionKey(int n) {
  if (n == 11) return kF11;
  if (n == 12) return kF12;
  return {static_cast<std::uint8_t>(kF1.make + (n - 1))};
}
}  // namespace pc_key

// The make codes of the keys that the key traps watch.
namespace scan {
inline constexpr std::uint8_t kF1 = pc_key::kF1.make;
inline constexpr std::uint8_t kUp = pc_key::kKeypadUp.make;
inline constexpr std::uint8_t kLeft = pc_key::kKeypadLeft.make;
inline constexpr std::uint8_t kRight = pc_key::kKeypadRight.make;
inline constexpr std::uint8_t kDown = pc_key::kKeypadDown.make;
}  // namespace scan

// The longest sequence a key sends at once: Pause's six bytes.
inline constexpr std::size_t kLongestKeyBytes = 6;

// Pause: Ctrl+NumLock behind E1h, make and break together. With Ctrl the key is Break instead:
// Scroll Lock's E0h-prefixed make and break.
inline constexpr std::array<std::uint8_t, 6> kPauseBytes = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
inline constexpr std::array<std::uint8_t, 4> kCtrlBreakBytes = {0xE0, 0x46, 0xE0, 0xC6};
// Print Screen: a fake Shift and the key itself, both behind E0h; released in reverse.
inline constexpr std::array<std::uint8_t, 4> kPrintScreenDownBytes = {0xE0, 0x2A, 0xE0, 0x37};
inline constexpr std::array<std::uint8_t, 4> kPrintScreenUpBytes = {0xE0, 0xB7, 0xE0, 0xAA};

// The bytes of one key-down or key-up: the make or break code, behind E0h for an extended key.
struct KeyCodeBytes {
  std::array<std::uint8_t, 2> bytes{};
  std::size_t count = 0;
};
constexpr KeyCodeBytes keyBytes(PcKey key, bool down) {
  KeyCodeBytes out;
  if (!key.exists()) return out;
  if (key.extended) out.bytes[out.count++] = scan::kExtendedPrefix;
  out.bytes[out.count++] = down ? key.make : static_cast<std::uint8_t>(key.make | scan::kBreakBit);
  return out;
}

}  // namespace services
