// A whole run in the window played with a game controller: SDL's virtual joystick, plugged
// in while the game runs, passes the titles, moves, fires, ends the game and answers the replay
// question; pulled out and another plugged in on the way. The pad's held keys repeat by a clock
// of the test's own, which stands still but where the test moves it, and each change of the pad
// is held until the window has seen it: what the run records does not hang on how the
// threads are scheduled.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "host/replay/replay_file.h"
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

// The time the pad's held keys go by: the moment the test began, and what the test lets pass.
struct PadTime {
  const GamepadKeys::Clock::time_point start = GamepadKeys::Clock::now();
  std::atomic<std::int64_t> passedNs{0};

  GamepadKeys::Clock::time_point now() const {
    return start + std::chrono::nanoseconds(passedNs.load());
  }
  void pass(std::chrono::nanoseconds span) { passedNs += span.count(); }
};

// A held direction let go after the repeat's delay and two intervals: one repeat, as a late
// look at a held key sends one and no burst.
constexpr auto kLeftHeldFor = KeyRepeat{}.delay + 2 * KeyRepeat{}.interval;

// What the player knows of the window, told on the window's own thread by an SDL event watch:
// the window is shown (SDL's game controllers are up by then) or going (SDL is about to quit),
// and how many of the pad's changes it has seen. The watch takes no lock, for SDL calls it
// holding its own; a going window waits instead for the player's SDL call in progress, after
// which the player makes none.
struct WindowNews {
  std::atomic<bool> shown{false};
  std::atomic<bool> going{false};
  std::atomic<int> playerCalls{0};  // the player's SDL calls in progress
  // The pad's change the player waits to see, and whether it has been.
  std::atomic<std::uint64_t> awaited{0};
  std::atomic<bool> awaitedSeen{false};
  PadTime* padTime = nullptr;

  // A button's event, or an axis' moving from the middle or back to it.
  static std::uint64_t change(Uint32 type, Uint8 which, bool away) {
    return std::uint64_t{type} << 16 | std::uint64_t{which} << 8 | (away ? 1u : 0u);
  }

  static int watch(void* self, SDL_Event* event) {
    auto* news = static_cast<WindowNews*>(self);
    if (event->type == SDL_CONTROLLERBUTTONUP &&
        event->cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_LEFT) {
      // Before the window handles the release: the time held passes while it is held.
      news->padTime->pass(kLeftHeldFor);
    }
    std::optional<std::uint64_t> seen;
    if (event->type == SDL_CONTROLLERBUTTONDOWN || event->type == SDL_CONTROLLERBUTTONUP) {
      seen = change(event->type, event->cbutton.button, false);
    } else if (event->type == SDL_CONTROLLERAXISMOTION) {
      seen = change(event->type, event->caxis.axis, event->caxis.value != 0);
    }
    if (seen && *seen == news->awaited) news->awaitedSeen = true;
    if (event->type != SDL_WINDOWEVENT) return 1;
    if (event->window.event == SDL_WINDOWEVENT_SHOWN) news->shown = true;
    if (event->window.event == SDL_WINDOWEVENT_HIDDEN) {
      news->going = true;
      while (news->playerCalls.load() > 0)
        std::this_thread::yield();
    }
    return 1;
  }
};

// A player with a virtual pad, on a thread of its own beside the window's.
class PadPlayer {
 public:
  explicit PadPlayer(WindowNews& news) : news_(&news) {
    while (!news_->shown)
      std::this_thread::sleep_for(10ms);
  }
  ~PadPlayer() {
    if (joystick_ != nullptr) pullOut();
  }
  bool windowGoing() const { return news_->going; }
  // Plugging in and pulling out happen in play, with SDL surely up: they send SDL's events, which
  // a going window's watch, waiting for the player, would keep from being sent.
  void plugIn() {
    ifWindowUp([this] {
      const int index = SDL_JoystickAttachVirtual(
          SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
      ASSERT_GE(index, 0) << SDL_GetError();
      joystick_ = SDL_JoystickOpen(index);
      ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    });
    // SDL reports a controller's buttons once it is opened as one, which the window does when
    // it takes the pad's arrival.
    if (joystick_ == nullptr) return;
    bool opened = false;
    while (!opened && !news_->going) {
      call([&] { opened = SDL_GameControllerFromInstanceID(SDL_JoystickInstanceID(joystick_)); });
      if (!opened) std::this_thread::sleep_for(1ms);
    }
  }
  void pullOut() {
    ifWindowUp([this] {
      const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
      SDL_JoystickClose(joystick_);
      for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
      }
    });
    joystick_ = nullptr;
  }
  // SDL reads a virtual pad's state when the window looks for events: a change undone before
  // that would never be seen, so each is held until the window's watch has seen it.
  void set(SDL_GameControllerButton button, Uint8 state) {
    const Uint32 type = state == SDL_PRESSED ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    change(WindowNews::change(type, static_cast<Uint8>(button), false),
           [&] { SDL_JoystickSetVirtualButton(joystick_, button, state); });
  }
  void press(SDL_GameControllerButton button) {
    set(button, SDL_PRESSED);
    set(button, SDL_RELEASED);
  }
  void tilt(SDL_GameControllerAxis axis, Sint16 value) {
    const auto motion = [axis](bool away) {
      return WindowNews::change(SDL_CONTROLLERAXISMOTION, static_cast<Uint8>(axis), away);
    };
    change(motion(true), [&] { SDL_JoystickSetVirtualAxis(joystick_, axis, value); });
    change(motion(false), [&] { SDL_JoystickSetVirtualAxis(joystick_, axis, 0); });
  }

 private:
  template <typename Call>
  void change(std::uint64_t awaited, Call sdlCall) {
    news_->awaitedSeen = false;
    news_->awaited = awaited;
    call(sdlCall);
    while (!news_->awaitedSeen && !news_->going)
      std::this_thread::sleep_for(1ms);
  }
  template <typename Call>
  void call(Call sdlCall) {
    ++news_->playerCalls;  // before looking, so that a going window waits for this call
    if (!news_->going) sdlCall();
    --news_->playerCalls;
  }
  template <typename Call>
  void ifWindowUp(Call sdlCall) {
    if (!news_->going) sdlCall();
  }

  WindowNews* news_;
  SDL_Joystick* joystick_ = nullptr;
};

std::size_t countOf(const std::vector<std::uint8_t>& bytes, std::uint8_t byte) {
  return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), byte));
}

TEST(GamepadPlay, APadPlaysAWholeGameAndRecordsItLikeKeys) {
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

  // SDL's events, up before the window's, so that the watch is in place when it opens.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  PadTime padTime;
  WindowNews news;
  news.padTime = &padTime;
  SDL_AddEventWatch(&WindowNews::watch, &news);
  bool finishedInTime = false;
  std::thread player([&] {
    // The keys wait for the game in the keyboard's buffer or its bound handlers: the pauses
    // only give each stage of the game its keys in turn.
    PadPlayer pad(news);
    pad.plugIn();
    std::this_thread::sleep_for(600ms);
    pad.press(SDL_CONTROLLER_BUTTON_B);  // the first title
    std::this_thread::sleep_for(600ms);
    pad.press(SDL_CONTROLLER_BUTTON_X);           // the second
    std::this_thread::sleep_for(3s);              // the alarm before play
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);   // held for kLeftHeldFor: it repeats
    pad.tilt(SDL_CONTROLLER_AXIS_LEFTY, -30000);  // however long, no time passes: no repeat
    pad.press(SDL_CONTROLLER_BUTTON_A);
    pad.pullOut();
    pad.plugIn();
    pad.press(SDL_CONTROLLER_BUTTON_BACK);  // ends the game
    // After the game-over notice Back answers no to the replay question: pressed every second
    // until the program ends, however long its notice takes here.
    for (int i = 0; i < 300 && !pad.windowGoing(); ++i) {
      pad.press(SDL_CONTROLLER_BUTTON_BACK);
      std::this_thread::sleep_for(900ms);
    }
    finishedInTime = pad.windowGoing();
    if (!finishedInTime) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  });
  // Quits SDL, the watch with it.
  const int status = runInWindow(options, [&padTime] { return padTime.now(); });
  player.join();
  ::unsetenv("SDL_VIDEODRIVER");
  ::unsetenv("SDL_AUDIODRIVER");
  ::unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");

  EXPECT_TRUE(finishedInTime) << "the program did not end at the pad's Back";
  EXPECT_EQ(status, 0);
  auto read = replay::readReplayFile(replay.string());
  fs::remove(replay);
  ASSERT_TRUE(std::holds_alternative<replay::Replay>(read))
      << std::get<replay::ReplayError>(read).message;
  const replay::Replay& recorded = std::get<replay::Replay>(read);
  EXPECT_EQ(recorded.end, common::EndKind::exit);
  std::vector<std::uint8_t> made;
  for (const common::KeyEvent& key : recorded.keys)
    made.push_back(key.bytes.back());
  EXPECT_EQ(countOf(made, kSpace), 2u);
  EXPECT_EQ(countOf(made, kLeft), 2u) << "a held direction repeats, once in the time it is held";
  EXPECT_EQ(countOf(made, kUp), 1u);
  EXPECT_EQ(countOf(made, kF1), 1u);
  EXPECT_GE(countOf(made, kQ), 2u);
}

}  // namespace
}  // namespace host::sdl
