// A game controller's buttons, in the standard layout's order (the order a browser numbers them
// in), and the keyboard's key each stands for: the d-pad the arrow keys, the south button (A) F1,
// Start Y, Back Q, the triggers nothing, and every other button the space bar, which passes the
// titles. The window and the page both read this one table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace host::common {

enum class PadButton : std::uint8_t {
  south,
  east,
  west,
  north,
  leftShoulder,
  rightShoulder,
  leftTrigger,
  rightTrigger,
  back,
  start,
  leftStick,
  rightStick,
  dpadUp,
  dpadDown,
  dpadLeft,
  dpadRight,
  guide,
};
inline constexpr std::size_t kPadButtonCount = 17;

// The keys a pad can hold down.
enum class PadKey : std::uint8_t { up, down, left, right, fire, yes, quit, other };
inline constexpr std::size_t kPadKeyCount = 8;

// The key `button` stands for; none for the triggers.
std::optional<PadKey> padKeyOf(PadButton button);
// Is it one of the d-pad's, which share their keys with the stick?
bool isDpad(PadButton button);

// The key as a browser names it, for the page: KeyboardEvent.code and KeyboardEvent.key.
struct BrowserKeyName {
  std::string_view code;
  std::string_view key;
};
BrowserKeyName browserKeyName(PadKey key);

// The left stick is the arrow keys: a direction is pressed past half the stick's travel and let go
// again below 3/8 of it, so that a thumb resting near the press point does not chatter. In the
// units of SDL's axes, whose full travel is 32768 either way; the page reads the same figures.
inline constexpr int kStickFullTravel = 32768;
inline constexpr int kStickPressAt = 16384;
inline constexpr int kStickReleaseBelow = 12288;

// Does the stick hold a direction it has moved `travel` towards, held till now or not?
constexpr bool stickHolds(bool held, int travel) {
  return travel >= (held ? kStickReleaseBelow : kStickPressAt);
}

}  // namespace host::common
