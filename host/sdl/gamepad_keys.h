// A game controller as the keyboard's keys: the buttons as the pad's table has them, the left
// stick as the arrow keys. Held, a key repeats as a held key does on the keyboard. The keys are the
// keyboard's own, so a replay records them like any key.
#pragma once

#include <SDL_gamecontroller.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/common/key_event.h"
#include "host/common/key_repeat.h"
#include "host/common/pad_buttons.h"

namespace host::sdl {

using common::KeyRepeat;

class GamepadKeys {
 public:
  using Clock = std::chrono::steady_clock;

  explicit GamepadKeys(KeyRepeat repeat) : repeat_(repeat) {}

  // Each appends the keys the change presses or releases to `out`.
  void button(SDL_GameControllerButton button, bool pressed, Clock::time_point now,
              std::vector<common::KeyBytes>& out);
  void axis(SDL_GameControllerAxis axis, std::int16_t value, Clock::time_point now,
            std::vector<common::KeyBytes>& out);
  // The repeats of the held key that are due by `now`.
  void repeatDue(Clock::time_point now, std::vector<common::KeyBytes>& out);
  // Every held key released, as when the pad is pulled out.
  void releaseAll(std::vector<common::KeyBytes>& out);

  // When the next repeat is due; none while no key is held.
  std::optional<Clock::time_point> nextRepeat() const { return nextRepeat_; }

  using Key = common::PadKey;
  static constexpr std::size_t kKeyCount = common::kPadKeyCount;

 private:
  // What holds a key down: the d-pad, the stick, or a button (bit per source).
  enum Source : std::uint8_t { kPad = 1, kStick = 2, kButton = 4 };
  void hold(Key key, Source source, bool held, Clock::time_point now,
            std::vector<common::KeyBytes>& out);

  KeyRepeat repeat_;
  std::array<std::uint8_t, kKeyCount> heldBy_{};
  std::array<std::uint8_t, kKeyCount> buttonsHolding_{};  // how many buttons hold each key
  std::optional<Key> repeating_;                          // the key pressed last, as on a keyboard
  std::optional<Clock::time_point> nextRepeat_;
};

// The keyboard's bytes for one of the pad's keys.
common::KeyBytes gamepadKeyBytes(GamepadKeys::Key key, bool pressed);

}  // namespace host::sdl
