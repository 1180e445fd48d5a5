// A whole session in the window played with a game controller: SDL's virtual joystick, plugged
// in while the game runs, passes the titles, moves, fires, ends the game and answers the replay
// question; pulled out and another plugged in on the way.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "host/common/replay_file.h"
#include "host/sdl/window_host.h"

namespace host::sdl {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The PC keyboard's make codes.
constexpr std::uint8_t kSpace = 0x39;
constexpr std::uint8_t kLeft = 0x4B;
constexpr std::uint8_t kUp = 0x48;
constexpr std::uint8_t kF1 = 0x3B;
constexpr std::uint8_t kQ = 0x10;

// A player with a virtual pad, on a thread of its own beside the window's.
class PadPlayer {
 public:
  // Plugs a pad in once the window can take one.
  void plugIn() {
    while (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0)
      std::this_thread::sleep_for(10ms);
    const int index = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(index);
    ASSERT_NE(joystick_, nullptr) << SDL_GetError();
  }
  void pullOut() {
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
  }
  SDL_Joystick* joystick() const { return joystick_; }
  void press(SDL_GameControllerButton button, std::chrono::milliseconds held = 100ms) {
    SDL_JoystickSetVirtualButton(joystick_, button, SDL_PRESSED);
    std::this_thread::sleep_for(held);
    SDL_JoystickSetVirtualButton(joystick_, button, SDL_RELEASED);
  }
  void tilt(SDL_GameControllerAxis axis, Sint16 value, std::chrono::milliseconds held) {
    SDL_JoystickSetVirtualAxis(joystick_, axis, value);
    std::this_thread::sleep_for(held);
    SDL_JoystickSetVirtualAxis(joystick_, axis, 0);
  }

 private:
  SDL_Joystick* joystick_ = nullptr;
};

// The window's SDL is up until the program ends.
bool gameControllersUp() {
  return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0;
}

std::size_t countOf(const std::vector<std::uint8_t>& bytes, std::uint8_t byte) {
  return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), byte));
}

TEST(GamepadSession, APadPlaysAWholeGameAndRecordsItLikeKeys) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The dummy driver's window never has the keyboard's focus, without which SDL drops a pad's
  // presses, as meant for another program's window.
  ::setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
  const fs::path replay =
      fs::temp_directory_path() / ("cis-pad-" + std::to_string(::getpid()) + ".replay");
  Options options;
  options.muted = true;
  options.recordPath = replay.string();

  bool finishedInTime = false;
  std::thread player([&] {
    PadPlayer pad;
    pad.plugIn();
    std::this_thread::sleep_for(600ms);
    pad.press(SDL_CONTROLLER_BUTTON_B);  // the first title
    std::this_thread::sleep_for(600ms);
    pad.press(SDL_CONTROLLER_BUTTON_X);                  // the second
    std::this_thread::sleep_for(4s);                     // the alarm before play
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1200ms);  // held: it repeats
    pad.tilt(SDL_CONTROLLER_AXIS_LEFTY, -30000, 150ms);
    pad.press(SDL_CONTROLLER_BUTTON_A);
    std::this_thread::sleep_for(500ms);
    pad.pullOut();
    pad.plugIn();
    std::this_thread::sleep_for(300ms);
    pad.press(SDL_CONTROLLER_BUTTON_BACK);  // ends the game
    // After the game-over notice Back answers no to the replay question. Held down, so that the
    // pad is left alone while the program ends, and let go to press again only if the program
    // is still going seconds later: pressed during the notice, however long it takes here.
    for (int i = 0; i < 10 && gameControllersUp(); ++i) {
      SDL_JoystickSetVirtualButton(pad.joystick(), SDL_CONTROLLER_BUTTON_BACK, SDL_PRESSED);
      for (int wait = 0; wait < 60 && gameControllersUp(); ++wait)
        std::this_thread::sleep_for(50ms);
      if (gameControllersUp()) {
        SDL_JoystickSetVirtualButton(pad.joystick(), SDL_CONTROLLER_BUTTON_BACK, SDL_RELEASED);
        std::this_thread::sleep_for(100ms);
      }
    }
    finishedInTime = !gameControllersUp();
    if (!finishedInTime) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  });
  const int status = runInWindow(options);
  player.join();
  ::unsetenv("SDL_VIDEODRIVER");
  ::unsetenv("SDL_AUDIODRIVER");
  ::unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");

  EXPECT_TRUE(finishedInTime) << "the game did not end at the pad's Back";
  EXPECT_EQ(status, 0);
  auto read = common::readReplayFile(replay.string());
  fs::remove(replay);
  ASSERT_TRUE(std::holds_alternative<common::Replay>(read))
      << std::get<common::ReplayError>(read).message;
  const common::Replay& recorded = std::get<common::Replay>(read);
  EXPECT_EQ(recorded.end, common::SessionEnd::exit);
  std::vector<std::uint8_t> made;
  for (const common::KeyEvent& key : recorded.keys)
    made.push_back(key.bytes.back());
  EXPECT_EQ(countOf(made, kSpace), 2u);
  EXPECT_GE(countOf(made, kLeft), 3u) << "a held direction repeats";
  EXPECT_EQ(countOf(made, kUp), 1u);
  EXPECT_EQ(countOf(made, kF1), 1u);
  EXPECT_GE(countOf(made, kQ), 2u);
}

}  // namespace
}  // namespace host::sdl
