// The US layout's characters and the extended codes of the machine's keyboard handling.
#include "services/us_keyboard_layout.h"

#include <cstddef>

namespace services {
namespace {

// Characters of the main block, indexed by scan code 00h-39h; 0 where a key gives none here
// (the modifiers, and Shift+Tab, which gives its scan code alone).
constexpr char kMainNormal[] =
    "\0\x1b"
    "1234567890-=\b\t"
    "qwertyuiop[]\r\0"
    "asdfghjkl;'`\0\\"
    "zxcvbnm,./\0*\0 ";
constexpr char kMainShifted[] =
    "\0\x1b"
    "!@#$%^&*()_+\b\0"
    "QWERTYUIOP{}\r\0"
    "ASDFGHJKL:\"~\0|"
    "ZXCVBNM<>?\0*\0 ";
constexpr std::size_t kMainBlockKeys = 0x3A;
static_assert(sizeof(kMainNormal) == kMainBlockKeys + 1);
static_assert(sizeof(kMainShifted) == kMainBlockKeys + 1);

// The numeric keypad, 47h-53h, as digits (Num Lock) or editing keys.
constexpr std::uint8_t kKeypadFirst = 0x47;
constexpr std::uint8_t kKeypadLast = 0x53;
constexpr char kKeypadDigits[] = "789-456+1230.";
constexpr std::uint8_t kKeypadMinus = 0x4A;
constexpr std::uint8_t kKeypadCentre = 0x4C;
constexpr std::uint8_t kKeypadPlus = 0x4E;

constexpr std::uint8_t kEsc = 0x01;
constexpr std::uint8_t kDigitOne = 0x02;
constexpr std::uint8_t kDigitTwo = 0x03;
constexpr std::uint8_t kDigitSix = 0x07;
constexpr std::uint8_t kMinus = 0x0C;
constexpr std::uint8_t kEquals = 0x0D;
constexpr std::uint8_t kBackspace = 0x0E;
constexpr std::uint8_t kTab = 0x0F;
constexpr std::uint8_t kLeftBracket = 0x1A;
constexpr std::uint8_t kRightBracket = 0x1B;
constexpr std::uint8_t kEnter = 0x1C;
constexpr std::uint8_t kBackslash = 0x2B;
constexpr std::uint8_t kSlash = 0x35;
constexpr std::uint8_t kSpace = 0x39;
constexpr std::uint8_t kF1 = 0x3B;
constexpr std::uint8_t kF10 = 0x44;
constexpr std::uint8_t kF11 = 0x57;
constexpr std::uint8_t kF12 = 0x58;
constexpr std::uint8_t kExtraBackslash = 0x56;  // the key beside the left Shift of 102-key boards

// Extended codes of the function keys: F1-F10 plain, with Shift, Ctrl, Alt; then F11 and F12.
constexpr std::uint8_t kShiftF1Code = 0x54;
constexpr std::uint8_t kCtrlF1Code = 0x5E;
constexpr std::uint8_t kAltF1Code = 0x68;
constexpr std::uint8_t kF11Code = 0x85;
constexpr std::uint8_t kShiftF11Code = 0x87;
constexpr std::uint8_t kCtrlF11Code = 0x89;
constexpr std::uint8_t kAltF11Code = 0x8B;
constexpr std::uint8_t kAltDigitOneCode = 0x78;  // Alt+1 ... Alt+0, Alt+-, Alt+= follow

constexpr KeyBufferEntry scanOnly(std::uint8_t code) {
  return {code, 0};
}

bool isLetter(char c) {
  return c >= 'a' && c <= 'z';
}

std::optional<KeyBufferEntry> functionKey(std::uint8_t scanCode, KeyModifiers m) {
  if (scanCode >= kF1 && scanCode <= kF10) {
    const auto offset = static_cast<std::uint8_t>(scanCode - kF1);
    if (m.alt) return scanOnly(kAltF1Code + offset);
    if (m.ctrl) return scanOnly(kCtrlF1Code + offset);
    if (m.shift) return scanOnly(kShiftF1Code + offset);
    return scanOnly(scanCode);
  }
  const auto offset = static_cast<std::uint8_t>(scanCode - kF11);
  if (m.alt) return scanOnly(kAltF11Code + offset);
  if (m.ctrl) return scanOnly(kCtrlF11Code + offset);
  if (m.shift) return scanOnly(kShiftF11Code + offset);
  return scanOnly(kF11Code + offset);
}

// Ctrl with an editing key: only the horizontal moves and the page keys have codes.
std::optional<KeyBufferEntry> ctrlEditingKey(std::uint8_t scanCode) {
  switch (scanCode) {
    case 0x47:
      return scanOnly(0x77);  // Home
    case 0x49:
      return scanOnly(0x84);  // PgUp
    case 0x4B:
      return scanOnly(0x73);  // Left
    case 0x4D:
      return scanOnly(0x74);  // Right
    case 0x4F:
      return scanOnly(0x75);  // End
    case 0x51:
      return scanOnly(0x76);  // PgDn
    default:
      return std::nullopt;
  }
}

std::optional<KeyBufferEntry> keypadKey(std::uint8_t scanCode, KeyModifiers m) {
  const char digit = kKeypadDigits[scanCode - kKeypadFirst];
  if (scanCode == kKeypadMinus || scanCode == kKeypadPlus) {
    if (m.alt || m.ctrl) return std::nullopt;
    return KeyBufferEntry{scanCode, static_cast<std::uint8_t>(digit)};
  }
  if (m.alt) return std::nullopt;
  if (m.ctrl) return ctrlEditingKey(scanCode);
  if (m.numLock != m.shift) return KeyBufferEntry{scanCode, static_cast<std::uint8_t>(digit)};
  if (scanCode == kKeypadCentre) return std::nullopt;
  return scanOnly(scanCode);
}

std::optional<KeyBufferEntry> ctrlMainKey(std::uint8_t scanCode) {
  const char normal = kMainNormal[scanCode];
  if (isLetter(normal)) return KeyBufferEntry{scanCode, static_cast<std::uint8_t>(normal & 0x1F)};
  switch (scanCode) {
    case kEsc:
      return KeyBufferEntry{scanCode, 0x1B};
    case kDigitTwo:
      return scanOnly(kDigitTwo);  // NUL as a character
    case kDigitSix:
      return KeyBufferEntry{scanCode, 0x1E};
    case kMinus:
      return KeyBufferEntry{scanCode, 0x1F};
    case kBackspace:
      return KeyBufferEntry{scanCode, 0x7F};
    case kLeftBracket:
      return KeyBufferEntry{scanCode, 0x1B};
    case kRightBracket:
      return KeyBufferEntry{scanCode, 0x1D};
    case kEnter:
      return KeyBufferEntry{scanCode, 0x0A};
    case kBackslash:
      return KeyBufferEntry{scanCode, 0x1C};
    case kSpace:
      return KeyBufferEntry{scanCode, ' '};
    default:
      return std::nullopt;
  }
}

std::optional<KeyBufferEntry> altMainKey(std::uint8_t scanCode) {
  if (isLetter(kMainNormal[scanCode])) return scanOnly(scanCode);
  if (scanCode >= kDigitOne && scanCode <= kEquals) {
    return scanOnly(static_cast<std::uint8_t>(kAltDigitOneCode + (scanCode - kDigitOne)));
  }
  if (scanCode == kSpace) return KeyBufferEntry{scanCode, ' '};
  return std::nullopt;
}

std::optional<KeyBufferEntry> mainKey(std::uint8_t scanCode, KeyModifiers m) {
  if (m.alt) return altMainKey(scanCode);
  if (m.ctrl) return ctrlMainKey(scanCode);
  const char normal = kMainNormal[scanCode];
  const bool upper = isLetter(normal) ? m.shift != m.capsLock : m.shift;
  if (upper && scanCode == kTab) return scanOnly(kTab);
  const char c = upper ? kMainShifted[scanCode] : normal;
  if (c == 0) return std::nullopt;
  return KeyBufferEntry{scanCode, static_cast<std::uint8_t>(c)};
}

// Keys after an E0h prefix: the grey editing block, the keypad's Enter and slash.
std::optional<KeyBufferEntry> extendedKey(std::uint8_t scanCode, KeyModifiers m) {
  if (scanCode == kEnter) {
    if (m.alt) return std::nullopt;
    return KeyBufferEntry{scanCode, static_cast<std::uint8_t>(m.ctrl ? 0x0A : 0x0D)};
  }
  if (scanCode == kSlash) {
    if (m.alt || m.ctrl) return std::nullopt;
    return KeyBufferEntry{scanCode, '/'};
  }
  const bool editingKey = scanCode >= kKeypadFirst && scanCode <= kKeypadLast &&
                          scanCode != kKeypadMinus && scanCode != kKeypadCentre &&
                          scanCode != kKeypadPlus;
  if (!editingKey || m.alt) return std::nullopt;
  if (m.ctrl) return ctrlEditingKey(scanCode);
  return scanOnly(scanCode);
}

}  // namespace

std::optional<KeyBufferEntry> translateUsKey(std::uint8_t scanCode, bool extended,
                                             KeyModifiers modifiers) {
  if (extended) return extendedKey(scanCode, modifiers);
  if (scanCode < kMainBlockKeys) return mainKey(scanCode, modifiers);
  if ((scanCode >= kF1 && scanCode <= kF10) || scanCode == kF11 || scanCode == kF12) {
    return functionKey(scanCode, modifiers);
  }
  if (scanCode >= kKeypadFirst && scanCode <= kKeypadLast) return keypadKey(scanCode, modifiers);
  if (scanCode == kExtraBackslash) {
    auto entry = mainKey(kBackslash, modifiers);
    if (entry) entry->scanCode = scanCode;
    return entry;
  }
  return std::nullopt;
}

}  // namespace services
