#include "host/sdl/gamepad_keys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace host::sdl {
namespace {

using namespace std::chrono_literals;
using Clock = GamepadKeys::Clock;

// The PC keyboard's scan codes (set 1): make codes, and the break with bit 7 set.
constexpr std::uint8_t kUp = 0x48;
constexpr std::uint8_t kDown = 0x50;
constexpr std::uint8_t kLeft = 0x4B;
constexpr std::uint8_t kRight = 0x4D;
constexpr std::uint8_t kF1 = 0x3B;
constexpr std::uint8_t kY = 0x15;
constexpr std::uint8_t kQ = 0x10;
constexpr std::uint8_t kSpace = 0x39;
constexpr std::uint8_t breakOf(std::uint8_t make) {
  return static_cast<std::uint8_t>(make | 0x80);
}

const KeyRepeat kRepeat{500ms, 100ms};
const Clock::time_point t0{};

// The last byte of each key: the make or break code the game's traps see.
std::vector<std::uint8_t> lastBytes(const std::vector<common::KeyBytes>& keys) {
  std::vector<std::uint8_t> out;
  for (const common::KeyBytes& key : keys)
    out.push_back(key.view().back());
  return out;
}

TEST(GamepadKeys, EachButtonPressesAndReleasesTheKeyItStandsFor) {
  struct Case {
    SDL_GameControllerButton button;
    std::uint8_t make;
  };
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, kUp},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kDown},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kLeft},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kRight},
      {SDL_CONTROLLER_BUTTON_A, kF1},
      {SDL_CONTROLLER_BUTTON_START, kY},
      {SDL_CONTROLLER_BUTTON_BACK, kQ},
      {SDL_CONTROLLER_BUTTON_B, kSpace},
      {SDL_CONTROLLER_BUTTON_X, kSpace},
      {SDL_CONTROLLER_BUTTON_Y, kSpace},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kSpace},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kSpace},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, kSpace},
      {SDL_CONTROLLER_BUTTON_GUIDE, kSpace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.button));
    GamepadKeys pad(kRepeat);
    std::vector<common::KeyBytes> keys;
    pad.button(c.button, true, t0, keys);
    pad.button(c.button, false, t0 + 10ms, keys);
    EXPECT_EQ(lastBytes(keys), (std::vector<std::uint8_t>{c.make, breakOf(c.make)}));
  }
  // Y and Q carry their letters, for the replay question.
  GamepadKeys pad(kRepeat);
  std::vector<common::KeyBytes> keys;
  pad.button(SDL_CONTROLLER_BUTTON_START, true, t0, keys);
  pad.button(SDL_CONTROLLER_BUTTON_BACK, true, t0, keys);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].character.value_or(0), 'y');
  EXPECT_EQ(keys[1].character.value_or(0), 'q');
}

TEST(GamepadKeys, TheStickIsTheArrowsPastHalfItsTravelWithoutChattering) {
  GamepadKeys pad(kRepeat);
  std::vector<common::KeyBytes> keys;
  const struct {
    SDL_GameControllerAxis axis;
    std::int16_t value;
  } moves[] = {
      {SDL_CONTROLLER_AXIS_LEFTX, 10000},   // resting near the middle: nothing
      {SDL_CONTROLLER_AXIS_LEFTX, 20000},   // right
      {SDL_CONTROLLER_AXIS_LEFTX, 14000},   // eased back a little: still held
      {SDL_CONTROLLER_AXIS_LEFTX, 17000},   // and forth again: no second press
      {SDL_CONTROLLER_AXIS_LEFTX, 5000},    // let go
      {SDL_CONTROLLER_AXIS_LEFTX, -32768},  // hard left
      {SDL_CONTROLLER_AXIS_LEFTX, 32767},   // across to the right at once
      {SDL_CONTROLLER_AXIS_LEFTY, -30000},  // up
      {SDL_CONTROLLER_AXIS_LEFTY, 30000},   // down
      {SDL_CONTROLLER_AXIS_RIGHTX, 30000},  // the right stick: nothing
      {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767},
  };
  for (const auto& move : moves)
    pad.axis(move.axis, move.value, t0, keys);
  EXPECT_EQ(lastBytes(keys),
            (std::vector<std::uint8_t>{kRight, breakOf(kRight), kLeft, breakOf(kLeft), kRight, kUp,
                                       breakOf(kUp), kDown}));
}

TEST(GamepadKeys, AKeyHeldByTheDpadAndTheStickIsReleasedWhenBothLetGo) {
  GamepadKeys pad(kRepeat);
  std::vector<common::KeyBytes> keys;
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true, t0, keys);
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -30000, t0, keys);
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false, t0, keys);
  EXPECT_EQ(lastBytes(keys), (std::vector<std::uint8_t>{kLeft}));
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0, t0, keys);
  EXPECT_EQ(lastBytes(keys), (std::vector<std::uint8_t>{kLeft, breakOf(kLeft)}));
  // Two buttons for the space bar: it is held until the last of them is let go.
  keys.clear();
  pad.button(SDL_CONTROLLER_BUTTON_B, true, t0, keys);
  pad.button(SDL_CONTROLLER_BUTTON_X, true, t0, keys);
  pad.button(SDL_CONTROLLER_BUTTON_B, false, t0, keys);
  pad.button(SDL_CONTROLLER_BUTTON_X, false, t0, keys);
  EXPECT_EQ(lastBytes(keys), (std::vector<std::uint8_t>{kSpace, breakOf(kSpace)}));
}

// As on the keyboard: the last key pressed repeats its make code after the delay, at the
// interval, until it is let go; letting go of an older key does not stop it.
TEST(GamepadKeys, AHeldKeyRepeatsAsTheKeyboardsDo) {
  GamepadKeys pad(kRepeat);
  std::vector<common::KeyBytes> keys;
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true, t0, keys);
  EXPECT_EQ(pad.nextRepeat(), t0 + 500ms);
  pad.repeatDue(t0 + 499ms, keys);
  EXPECT_EQ(keys.size(), 1u) << "not before the delay";
  pad.repeatDue(t0 + 500ms, keys);
  pad.repeatDue(t0 + 600ms, keys);
  pad.button(SDL_CONTROLLER_BUTTON_A, true, t0 + 650ms, keys);  // fire while moving
  pad.repeatDue(t0 + 700ms, keys);                              // up repeats no more
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, false, t0 + 800ms, keys);
  pad.repeatDue(t0 + 1150ms, keys);  // F1, still held, repeats
  pad.button(SDL_CONTROLLER_BUTTON_A, false, t0 + 1200ms, keys);
  EXPECT_EQ(pad.nextRepeat(), std::nullopt);
  EXPECT_EQ(lastBytes(keys),
            (std::vector<std::uint8_t>{kUp, kUp, kUp, kF1, breakOf(kUp), kF1, breakOf(kF1)}));

  // A late look sends one repeat, not a burst to catch up.
  keys.clear();
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true, t0, keys);
  pad.repeatDue(t0 + 3s, keys);
  EXPECT_EQ(lastBytes(keys), (std::vector<std::uint8_t>{kDown, kDown}));

  // The pad pulled out: every held key is let go.
  pad.button(SDL_CONTROLLER_BUTTON_START, true, t0 + 3s, keys);
  keys.clear();
  pad.releaseAll(keys);
  EXPECT_EQ(lastBytes(keys), (std::vector<std::uint8_t>{breakOf(kDown), breakOf(kY)}));
  EXPECT_EQ(pad.nextRepeat(), std::nullopt);
}

}  // namespace
}  // namespace host::sdl
