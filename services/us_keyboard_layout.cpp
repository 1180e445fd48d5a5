// The US layout's characters and the extended codes of the machine's keyboard handling.
#include "services/us_keyboard_layout.h"

#include <cstddef>

#include "services/pc_keys.h"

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
// Same positions as kMainNormal, so one scan code indexes both. In that table the literal must
// break after \x1b, or the digits that follow would be read as part of the hex escape.
constexpr char kMainShifted[] =
    "\0\x1b"
    "!@#$%^&*()_+\b\0"
    "QWERTYUIOP{}\r\0"
    "ASDFGHJKL:\"~\0|"
    "ZXCVBNM<>?\0*\0 ";
constexpr std::size_t kMainBlockKeys = 0x3A;
// The extra one is the literal's closing NUL. A character dropped or added would shift the keys
// after it, and this stops the build instead.
static_assert(sizeof(kMainNormal) == kMainBlockKeys + 1);
static_assert(sizeof(kMainShifted) == kMainBlockKeys + 1);

// The numeric keypad, 47h-53h, as digits (Num Lock) or editing keys.
constexpr std::uint8_t kKeypadFirst = pc_key::kKeypad7.make;
constexpr std::uint8_t kKeypadLast = pc_key::kKeypadPeriod.make;
// Indexed by scan code minus 47h: 47h gives '7', 4Ah '-', 4Eh '+', 53h '.'.
constexpr char kKeypadDigits[] = "789-456+1230.";
constexpr std::uint8_t kKeypadMinus = pc_key::kKeypadMinus.make;
constexpr std::uint8_t kKeypadCentre = pc_key::kKeypad5.make;
constexpr std::uint8_t kKeypadPlus = pc_key::kKeypadPlus.make;

// These are constexpr because ctrlMainKey uses several of them as case labels.
constexpr std::uint8_t kEsc = pc_key::kEscape.make;
constexpr std::uint8_t kDigitOne = pc_key::digit(1).make;
constexpr std::uint8_t kDigitTwo = pc_key::digit(2).make;
constexpr std::uint8_t kDigitSix = pc_key::digit(6).make;
constexpr std::uint8_t kMinus = pc_key::kMinus.make;
constexpr std::uint8_t kEquals = pc_key::kEquals.make;
constexpr std::uint8_t kBackspace = pc_key::kBackspace.make;
constexpr std::uint8_t kTab = pc_key::kTab.make;
constexpr std::uint8_t kLeftBracket = pc_key::kLeftBracket.make;
constexpr std::uint8_t kRightBracket = pc_key::kRightBracket.make;
constexpr std::uint8_t kEnter = pc_key::kEnter.make;
constexpr std::uint8_t kBackslash = pc_key::kBackslash.make;
constexpr std::uint8_t kSlash = pc_key::kSlash.make;
constexpr std::uint8_t kSpace = pc_key::kSpace.make;
constexpr std::uint8_t kF1 = pc_key::kF1.make;
constexpr std::uint8_t kF10 = pc_key::kF10.make;
constexpr std::uint8_t kF11 = pc_key::kF11.make;
constexpr std::uint8_t kF12 = pc_key::kF12.make;
constexpr std::uint8_t kExtraBackslash = pc_key::kExtraBackslash.make;

// Extended codes of the function keys: F1-F10 plain, with Shift, Ctrl, Alt; then F11 and F12.
constexpr std::uint8_t kShiftF1Code = 0x54;
// The plain F1-F10 groups lie ten codes apart (54h, 5Eh, 68h) and the F11/F12 groups two apart, so
// a key's offset within its group is simply added.
constexpr std::uint8_t kCtrlF1Code = 0x5E;
constexpr std::uint8_t kAltF1Code = 0x68;
constexpr std::uint8_t kF11Code = 0x85;
constexpr std::uint8_t kShiftF11Code = 0x87;
constexpr std::uint8_t kCtrlF11Code = 0x89;
constexpr std::uint8_t kAltF11Code = 0x8B;
constexpr std::uint8_t kAltDigitOneCode = 0x78;  // Alt+1 ... Alt+0, Alt+-, Alt+= follow

// Character 0 marks an entry that carries a code but no character.
constexpr KeyBufferEntry scanOnly(std::uint8_t code) {
  return {code, 0};
}

// Lower case is enough, because it is asked about characters from kMainNormal only.
bool isLetter(char c) {
  return c >= 'a' && c <= 'z';
}

// Expects a function key's scan code; anything outside F1-F10 is treated as F11 or F12. When
// several modifiers are held, Alt wins over Ctrl and Ctrl over Shift. Shift+F3 gives 54h + 2 =
// 56h.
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
  // Serves both the keypad and the grey block, whose editing keys share these scan codes. The
  // vertical arrows, Ins and Del end in the default and give no entry.
  switch (scanCode) {
    case pc_key::kHome.make:
      return scanOnly(0x77);
    case pc_key::kPageUp.make:
      return scanOnly(0x84);
    case pc_key::kGreyLeft.make:
      return scanOnly(0x73);
    case pc_key::kGreyRight.make:
      return scanOnly(0x74);
    case pc_key::kEnd.make:
      return scanOnly(0x75);
    case pc_key::kPageDown.make:
      return scanOnly(0x76);
    default:
      return std::nullopt;
  }
}

std::optional<KeyBufferEntry> keypadKey(std::uint8_t scanCode, KeyModifiers m) {
  // The scan code must lie in 47h-53h, which translateUsKey checks before calling.
  const char digit = kKeypadDigits[scanCode - kKeypadFirst];
  // Minus and plus are decided before the Num Lock test, since they give the same character in
  // either state.
  if (scanCode == kKeypadMinus || scanCode == kKeypadPlus) {
    if (m.alt || m.ctrl) return std::nullopt;
    return KeyBufferEntry{scanCode, static_cast<std::uint8_t>(digit)};
  }
  if (m.alt) return std::nullopt;
  if (m.ctrl) return ctrlEditingKey(scanCode);
  // Shift inverts Num Lock: digits come with exactly one of the two active, editing keys with both
  // or neither.
  if (m.numLock != m.shift) return KeyBufferEntry{scanCode, static_cast<std::uint8_t>(digit)};
  // The centre key has no editing function, so it gives something only as the digit 5.
  if (scanCode == kKeypadCentre) return std::nullopt;
  return scanOnly(scanCode);
}

std::optional<KeyBufferEntry> ctrlMainKey(std::uint8_t scanCode) {
  const char normal = kMainNormal[scanCode];
  // Keeping the low five bits turns a letter into its control character: 'c' is 63h and gives 03h.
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
    // The other digits, Tab, most punctuation and the modifiers themselves give no entry with
    // Ctrl.
    default:
      return std::nullopt;
  }
}

std::optional<KeyBufferEntry> altMainKey(std::uint8_t scanCode) {
  if (isLetter(kMainNormal[scanCode])) return scanOnly(scanCode);
  // Relies on the twelve keys from 1 to = having consecutive scan codes, as their Alt codes do:
  // Alt+3 gives 78h + 2 = 7Ah.
  if (scanCode >= kDigitOne && scanCode <= kEquals) {
    return scanOnly(static_cast<std::uint8_t>(kAltDigitOneCode + (scanCode - kDigitOne)));
  }
  if (scanCode == kSpace) return KeyBufferEntry{scanCode, ' '};
  return std::nullopt;
}

std::optional<KeyBufferEntry> mainKey(std::uint8_t scanCode, KeyModifiers m) {
  // Alt is tested before Ctrl, and both before Shift and Caps Lock, which therefore have no effect
  // while either is held.
  if (m.alt) return altMainKey(scanCode);
  if (m.ctrl) return ctrlMainKey(scanCode);
  const char normal = kMainNormal[scanCode];
  // Caps Lock acts on letters only, and Shift undoes it: with both active 'a' stays lower case,
  // while the 1 key still gives '!'.
  const bool upper = isLetter(normal) ? m.shift != m.capsLock : m.shift;
  // The shifted table holds 0 for Tab, so without this line Shift+Tab would be dropped by the test
  // for 0 below.
  if (upper && scanCode == kTab) return scanOnly(kTab);
  const char c = upper ? kMainShifted[scanCode] : normal;
  if (c == 0) return std::nullopt;
  return KeyBufferEntry{scanCode, static_cast<std::uint8_t>(c)};
}

// Keys after an E0h prefix: the grey editing block, the keypad's Enter and slash.
std::optional<KeyBufferEntry> extendedKey(std::uint8_t scanCode, KeyModifiers m) {
  // The keypad's Enter and slash share scan codes with their main-block keys; the prefix alone
  // tells them apart. Shift is ignored, so the slash never becomes '?'.
  if (scanCode == kEnter) {
    if (m.alt) return std::nullopt;
    return KeyBufferEntry{scanCode, static_cast<std::uint8_t>(m.ctrl ? 0x0A : 0x0D)};
  }
  if (scanCode == kSlash) {
    if (m.alt || m.ctrl) return std::nullopt;
    return KeyBufferEntry{scanCode, '/'};
  }
  // The editing block reuses the keypad's scan codes, but minus, centre and plus have no
  // counterpart in it.
  const bool editingKey = scanCode >= kKeypadFirst && scanCode <= kKeypadLast &&
                          scanCode != kKeypadMinus && scanCode != kKeypadCentre &&
                          scanCode != kKeypadPlus;
  if (!editingKey || m.alt) return std::nullopt;
  if (m.ctrl) return ctrlEditingKey(scanCode);
  // Num Lock and Shift are not consulted: unlike the keypad, these keys never give digits.
  return scanOnly(scanCode);
}

}  // namespace

std::optional<KeyBufferEntry> translateUsKey(std::uint8_t scanCode, bool extended,
                                             KeyModifiers modifiers) {
  // The prefix must be looked at first, because the codes after it repeat those of other keys and
  // would otherwise be translated as those.
  if (extended) return extendedKey(scanCode, modifiers);
  // This bound keeps the index inside the two 58-entry tables, which mainKey and its helpers read
  // without a check of their own.
  if (scanCode < kMainBlockKeys) return mainKey(scanCode, modifiers);
  if ((scanCode >= kF1 && scanCode <= kF10) || scanCode == kF11 || scanCode == kF12) {
    return functionKey(scanCode, modifiers);
  }
  if (scanCode >= kKeypadFirst && scanCode <= kKeypadLast) return keypadKey(scanCode, modifiers);
  if (scanCode == kExtraBackslash) {
    // Translated as the main backslash key, whose place in the tables it borrows, then given its
    // own scan code. With Alt there is no entry, hence the test before the change.
    auto entry = mainKey(kBackslash, modifiers);
    if (entry) entry->scanCode = scanCode;
    return entry;
  }
  // Scan codes outside these groups put nothing in the key buffer.
  return std::nullopt;
}

}  // namespace services
