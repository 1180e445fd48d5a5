// The pad's one table of buttons and keys.
#include "host/common/pad_buttons.h"

#include <array>

namespace host::common {

// Maps pad buttons to keys with a switch, and keys to browser names with an array indexed by the
// enum's value. A button without a case of its own falls to the default key.
std::optional<PadKey> padKeyOf(PadButton button) {
  switch (button) {
    case PadButton::dpadUp:
      return PadKey::up;
    case PadButton::dpadDown:
      return PadKey::down;
    case PadButton::dpadLeft:
      return PadKey::left;
    case PadButton::dpadRight:
      return PadKey::right;
    case PadButton::south:
      return PadKey::fire;
    case PadButton::start:
      return PadKey::yes;
    case PadButton::back:
      return PadKey::quit;
    case PadButton::leftTrigger:
    case PadButton::rightTrigger:
      return std::nullopt;  // axes in the window, half-pressed buttons in the page: no key
    default:
      return PadKey::other;
  }
}

bool isDpad(PadButton button) {
  return button == PadButton::dpadUp || button == PadButton::dpadDown ||
         button == PadButton::dpadLeft || button == PadButton::dpadRight;
}

BrowserKeyName browserKeyName(PadKey key) {
  // Rows must stay in PadKey's declaration order, since nothing checks the match: fire has the
  // value 4 and so picks the fifth row, F1. Reordering the enum alone would send wrong keys.
  static constexpr std::array<BrowserKeyName, kPadKeyCount> kNames = {{
      {"ArrowUp", "ArrowUp"},
      {"ArrowDown", "ArrowDown"},
      {"ArrowLeft", "ArrowLeft"},
      {"ArrowRight", "ArrowRight"},
      {"F1", "F1"},
      {"KeyY", "y"},
      {"KeyQ", "q"},
      {"Space", " "},
  }};
  return kNames[static_cast<std::size_t>(key)];
}

}  // namespace host::common
