// The pad's buttons and stick as held keys, and their typematic repeat.
#include "host/sdl/gamepad_keys.h"

#include "host/sdl/key_mapping.h"

namespace host::sdl {

namespace {

using Key = GamepadKeys::Key;

// Keys index kKeys, heldBy_ and buttonsHolding_, each kKeyCount long, so their values must run
// from 0 without gaps.
std::size_t indexOf(Key key) {
  return static_cast<std::size_t>(key);
}

// SDL's names for the standard layout's buttons; the pads' extra buttons (paddles, touch pad,
// share) count as any other button.
common::PadButton padButtonOf(SDL_GameControllerButton button) {
  using common::PadButton;
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return PadButton::south;
    case SDL_CONTROLLER_BUTTON_B:
      return PadButton::east;
    case SDL_CONTROLLER_BUTTON_X:
      return PadButton::west;
    case SDL_CONTROLLER_BUTTON_Y:
      return PadButton::north;
    case SDL_CONTROLLER_BUTTON_BACK:
      return PadButton::back;
    case SDL_CONTROLLER_BUTTON_START:
      return PadButton::start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return PadButton::leftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return PadButton::rightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return PadButton::leftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return PadButton::rightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return PadButton::dpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return PadButton::dpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return PadButton::dpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return PadButton::dpadRight;
    // The guide button lands here too, so it and the extra buttons share one entry of the pad's
    // table.
    default:
      return PadButton::guide;
  }
}

}  // namespace

// Passes KMOD_NONE, so a Shift or Ctrl held on the real keyboard does not alter what the pad
// sends.
common::KeyBytes gamepadKeyBytes(Key key, bool pressed) {
  struct SdlKey {
    SDL_Scancode scancode;
    SDL_Keycode keycode;
  };
  // Rows follow the order of Key's values. A missing row would still compile and leave a zero scan
  // code and key code.
  static constexpr std::array<SdlKey, GamepadKeys::kKeyCount> kKeys = {{
      {SDL_SCANCODE_UP, SDLK_UP},
      {SDL_SCANCODE_DOWN, SDLK_DOWN},
      {SDL_SCANCODE_LEFT, SDLK_LEFT},
      {SDL_SCANCODE_RIGHT, SDLK_RIGHT},
      {SDL_SCANCODE_F1, SDLK_F1},
      {SDL_SCANCODE_Y, SDLK_y},
      {SDL_SCANCODE_Q, SDLK_q},
      {SDL_SCANCODE_SPACE, SDLK_SPACE},
  }};
  const SdlKey& sdl = kKeys[indexOf(key)];
  return keyBytesFor(sdl.scancode, sdl.keycode, KMOD_NONE, pressed);
}

// Sets or clears one source's bit and sends bytes only when the key as a whole goes down or up.
// With the d-pad (1) and the stick (2) both on up, the byte is 3; letting go of the d-pad leaves 2
// and sends nothing, and centring the stick gives 0 and sends the release.
void GamepadKeys::hold(Key key, Source source, bool held, Clock::time_point now,
                       std::vector<common::KeyBytes>& out) {
  std::uint8_t& by = heldBy_[indexOf(key)];
  const bool wasDown = by != 0;
  by = static_cast<std::uint8_t>(held ? by | source : by & ~source);
  const bool isDown = by != 0;
  if (isDown == wasDown) return;
  out.push_back(gamepadKeyBytes(key, isDown));
  if (isDown) {
    // The newest key takes the repeat over from any other and waits out the full delay first.
    repeating_ = key;
    nextRepeat_ = now + repeat_.delay;
  } else if (repeating_ == key) {
    // As on a keyboard: letting go of the last key pressed ends the repeat, though others are
    // still held.
    repeating_.reset();
    nextRepeat_.reset();
  }
}

void GamepadKeys::button(SDL_GameControllerButton button, bool pressed, Clock::time_point now,
                         std::vector<common::KeyBytes>& out) {
  const common::PadButton padButton = padButtonOf(button);
  const std::optional<Key> stands = common::padKeyOf(padButton);
  if (!stands) return;
  // The d-pad has its own source bit, so its releases leave the count of the other buttons alone.
  if (common::isDpad(padButton)) {
    hold(*stands, kPad, pressed, now, out);
    return;
  }
  // Several buttons may stand for the same key: it is held while any of them is.
  const Key key = *stands;
  std::uint8_t& holding = buttonsHolding_[indexOf(key)];
  if (pressed) {
    ++holding;
  } else if (holding > 0) {
    --holding;
  }
  hold(key, kButton, holding > 0, now, out);
}

void GamepadKeys::axis(SDL_GameControllerAxis axis, std::int16_t value, Clock::time_point now,
                       std::vector<common::KeyBytes>& out) {
  Key negative = Key::left;
  Key positive = Key::right;
  if (axis == SDL_CONTROLLER_AXIS_LEFTY) {
    negative = Key::up;
    positive = Key::down;
  } else if (axis != SDL_CONTROLLER_AXIS_LEFTX) {
    return;  // the right stick and the triggers play no part
  }
  auto update = [&](Key key, int travel) {
    // Only the stick's own bit counts here, so a key held by the d-pad does not change how the
    // stick is judged.
    const bool held = (heldBy_[indexOf(key)] & kStick) != 0;
    hold(key, kStick, common::stickHolds(held, travel), now, out);
  };
  // Widened to int before negating, since -32768 becomes 32768, which 16 bits cannot hold. Both
  // directions are updated each time, so a swing from one side to the other also releases the old
  // key.
  update(negative, -static_cast<int>(value));
  update(positive, value);
}

void GamepadKeys::repeatDue(Clock::time_point now, std::vector<common::KeyBytes>& out) {
  if (!repeating_ || !nextRepeat_) return;
  if (*nextRepeat_ > now) return;
  // Another press with no release between, as a keyboard repeats; one call adds at most one,
  // however late it comes.
  out.push_back(gamepadKeyBytes(*repeating_, true));
  *nextRepeat_ = repeat_.nextAfter(*nextRepeat_, now);
}

void GamepadKeys::releaseAll(std::vector<common::KeyBytes>& out) {
  for (std::size_t key = 0; key < kKeyCount; ++key) {
    // One release per key, however many sources hold it.
    if (heldBy_[key] != 0) out.push_back(gamepadKeyBytes(static_cast<Key>(key), false));
  }
  heldBy_.fill(0);
  // The counts go with the bits, or a button held before this would keep its key down after a
  // later press and release.
  buttonsHolding_.fill(0);
  repeating_.reset();
  nextRepeat_.reset();
}

}  // namespace host::sdl
