// Letters and Ctrl, the digit row, and the few control characters a key of its own gives.
#include "host/common/layout_character.h"

namespace host::common {

namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kNoCharacter = 0;  // a buffer entry of the scan code alone

}  // namespace

std::optional<std::uint8_t> layoutCharacter(LayoutKey key, HeldModifiers held) {
  using Kind = LayoutKey::Kind;
  switch (key.kind) {
    case Kind::arrow:
      return kNoCharacter;
    case Kind::letter: {
      if (held.alt) return std::nullopt;
      const bool lower = key.glyph >= 'a' && key.glyph <= 'z';
      const auto index = static_cast<std::uint8_t>(key.glyph - (lower ? 'a' : 'A'));
      if (held.ctrl) return static_cast<std::uint8_t>(index + 1);  // Ctrl+A is 01h
      return static_cast<std::uint8_t>(key.glyph);
    }
    case Kind::digit:
      if (held.shift || held.ctrl || held.alt) return std::nullopt;
      return static_cast<std::uint8_t>(key.glyph);
    default:
      break;
  }
  if (held.ctrl || held.alt) return std::nullopt;
  switch (key.kind) {
    case Kind::space:
      return static_cast<std::uint8_t>(' ');
    case Kind::enter:
      return kCarriageReturn;
    case Kind::escape:
      return kEscape;
    case Kind::backspace:
      return kBackspace;
    case Kind::tab:
      return held.shift ? std::nullopt : std::optional<std::uint8_t>(kTab);
    default:
      return std::nullopt;
  }
}

}  // namespace host::common
