// The table from KeyboardEvent.code to set-1 scan codes, and the characters of the layout.
#include "host/web/browser_keys.h"

#include <array>
#include <optional>
#include <span>
#include <utility>

#include "host/common/layout_character.h"
#include "host/common/whole_number.h"

namespace host::web {

namespace {

using services::PcKey;
namespace pc_key = services::pc_key;

// Turns one browser key event into the bytes a PC keyboard would send, with the character the
// player's layout gives. Two paths start from the same event: pcKeyOfCode() finds the key from its
// position alone, and layoutKeyOf() sorts what the layout made of it. keyBytesFor() joins them,
// taking the bytes from the first and the character from the second. No state is kept between
// events, so the caller passes the modifiers each time.
struct CodeKey {
  std::string_view code;
  PcKey key;
};

// The positions that are not a letter, a digit or a function key. The dedicated arrows are the
// keypad's, without the prefix: the game tells its player to use the arrow keys, and most
// keyboards have no keypad.
constexpr std::array kNamedCodes = std::to_array<CodeKey>({
    {"Escape", pc_key::kEscape},
    {"Minus", pc_key::kMinus},
    {"Equal", pc_key::kEquals},
    {"Backspace", pc_key::kBackspace},
    {"Tab", pc_key::kTab},
    {"BracketLeft", pc_key::kLeftBracket},
    {"BracketRight", pc_key::kRightBracket},
    {"Enter", pc_key::kEnter},
    {"ControlLeft", pc_key::kLeftCtrl},
    {"Semicolon", pc_key::kSemicolon},
    {"Quote", pc_key::kApostrophe},
    {"Backquote", pc_key::kGrave},
    {"ShiftLeft", pc_key::kLeftShift},
    {"Backslash", pc_key::kBackslash},
    {"Comma", pc_key::kComma},
    {"Period", pc_key::kPeriod},
    {"Slash", pc_key::kSlash},
    {"ShiftRight", pc_key::kRightShift},
    {"NumpadMultiply", pc_key::kKeypadMultiply},
    {"AltLeft", pc_key::kLeftAlt},
    {"Space", pc_key::kSpace},
    {"CapsLock", pc_key::kCapsLock},
    {"NumLock", pc_key::kNumLock},
    {"ScrollLock", pc_key::kScrollLock},
    {"Numpad7", pc_key::kKeypad7},
    {"Numpad8", pc_key::kKeypadUp},
    {"Numpad9", pc_key::kKeypad9},
    {"NumpadSubtract", pc_key::kKeypadMinus},
    {"Numpad4", pc_key::kKeypadLeft},
    {"Numpad5", pc_key::kKeypad5},
    {"Numpad6", pc_key::kKeypadRight},
    {"NumpadAdd", pc_key::kKeypadPlus},
    {"Numpad1", pc_key::kKeypad1},
    {"Numpad2", pc_key::kKeypadDown},
    {"Numpad3", pc_key::kKeypad3},
    {"Numpad0", pc_key::kKeypad0},
    {"NumpadDecimal", pc_key::kKeypadPeriod},
    {"IntlBackslash", pc_key::kExtraBackslash},
    {"ArrowUp", pc_key::kKeypadUp},
    {"ArrowLeft", pc_key::kKeypadLeft},
    {"ArrowRight", pc_key::kKeypadRight},
    {"ArrowDown", pc_key::kKeypadDown},
    {"NumpadEnter", pc_key::kKeypadEnter},
    {"ControlRight", pc_key::kRightCtrl},
    {"NumpadDivide", pc_key::kKeypadDivide},
    {"AltRight", pc_key::kRightAlt},
    {"Home", pc_key::kHome},
    {"PageUp", pc_key::kPageUp},
    {"End", pc_key::kEnd},
    {"PageDown", pc_key::kPageDown},
    {"Insert", pc_key::kInsert},
    {"Delete", pc_key::kDelete},
    {"MetaLeft", pc_key::kLeftWindows},
    {"MetaRight", pc_key::kRightWindows},
    {"ContextMenu", pc_key::kMenu},
});

// "KeyA", "Digit7", "F12": the one character or number after the prefix.
std::optional<std::string_view> suffixAfter(std::string_view code, std::string_view prefix) {
  // A bare prefix gives an empty view, not nullopt, so callers check the length too. The view
  // points into `code` and lives no longer than it.
  if (!code.starts_with(prefix)) return std::nullopt;
  return code.substr(prefix.size());
}

bool isArrow(std::string_view code) {
  return code == "ArrowUp" || code == "ArrowDown" || code == "ArrowLeft" || code == "ArrowRight";
}

// What the player's layout makes of the key, read off KeyboardEvent.key, which has Shift and
// Caps Lock applied already.
common::LayoutKey layoutKeyOf(std::string_view code, std::string_view key) {
  using Kind = common::LayoutKey::Kind;
  // Judged by position before `key` is looked at, so Numpad8 with Num Lock off, whose key is also
  // "ArrowUp", does not count as an arrow here.
  if (isArrow(code)) return {Kind::arrow};
  // The size is in bytes: names such as "Shift" are longer, and so is é in UTF-8, so neither is
  // taken for a letter.
  if (key.size() == 1) {
    const char c = key[0];
    // The letter comes from the layout, not the position: on a French keyboard KeyQ gives 'a'
    // here, while pcKeyOfCode() still gives the key of Q.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return {Kind::letter, c};
    // Only the digit row counts: Numpad7 with key "7" falls through to the empty result. On a
    // French layout Digit1 gives "&" unshifted, which is no digit, and "1" with Shift, which is.
    if (c >= '0' && c <= '9' && code.starts_with("Digit")) return {Kind::digit, c};
  }
  if (key == " ") return {Kind::space};
  if (key == "Enter") return {Kind::enter};
  if (key == "Escape") return {Kind::escape};
  if (key == "Backspace") return {Kind::backspace};
  if (key == "Tab") return {Kind::tab};
  return {};
}

std::optional<std::uint8_t> characterOf(std::string_view code, std::string_view key,
                                        unsigned modifiers) {
  // Each flag is tested on its own bit, so modifiers of 5 mean Shift and Alt together.
  return common::layoutCharacter(layoutKeyOf(code, key),
                                 {.shift = (modifiers & modifier::kShift) != 0,
                                  .ctrl = (modifiers & modifier::kCtrl) != 0,
                                  .alt = (modifiers & modifier::kAlt) != 0});
}

}  // namespace

// The regular names are worked out first and the rest looked up in kNamedCodes. A default PcKey
// means that no key was found.
PcKey pcKeyOfCode(std::string_view code) {
  if (const auto letter = suffixAfter(code, "Key"); letter && letter->size() == 1) {
    const char c = (*letter)[0];
    if (c >= 'A' && c <= 'Z') return pc_key::letter(c);
  }
  if (const auto digit = suffixAfter(code, "Digit"); digit && digit->size() == 1) {
    const char c = (*digit)[0];
    if (c >= '0' && c <= '9') return pc_key::digit(c - '0');
  }
  // "F12" leaves "12" and gives function key 12; "F13" is out of range and gives none. The search
  // can end here because no name in the table begins with F.
  if (const auto number = suffixAfter(code, "F"); number && !number->empty()) {
    const auto n = common::parseWholeNumber<int>(*number);
    if (n && *n >= 1 && *n <= 12) return pc_key::functionKey(*n);
    return {};
  }
  // Names must match exactly, case included. Two may share a key, as ArrowUp and Numpad8 do.
  for (const CodeKey& named : kNamedCodes) {
    if (named.code == code) return named.key;
  }
  return {};
}

common::KeyBytes keyBytesFor(std::string_view code, std::string_view key, unsigned modifiers,
                             bool pressed) {
  // Pause and PrintScreen are not in the table, so they must be caught before the lookup, which
  // would find no key. Only Pause depends on Ctrl.
  if (code == "Pause") return common::pauseKeyBytes(pressed, (modifiers & modifier::kCtrl) != 0);
  if (code == "PrintScreen") return common::printScreenBytes(pressed);
  common::KeyBytes out = common::strokeBytes(pcKeyOfCode(code), pressed);
  // A release carries no character, nor does a key without bytes, even if the layout gives it one.
  if (pressed && out.count != 0) out.character = characterOf(code, key, modifiers);
  return out;
}

common::KeyBytes pauseKey() {
  return common::pauseKeyBytes(true, false);
}

// The press alone; resumeKeyUp() must follow, or the key would stay held.
common::KeyBytes resumeKeyDown() {
  return common::strokeBytes(pc_key::kLeftWindows, true);
}

common::KeyBytes resumeKeyUp() {
  return common::strokeBytes(pc_key::kLeftWindows, false);
}

}  // namespace host::web
