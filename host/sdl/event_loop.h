// The window thread's loop: SDL's events, the keys for the game, the game controllers' repeats,
// Print Screen and F12, and the newest frame presented at the display's refresh.
#pragma once

#include <SDL.h>

#include <atomic>
#include <bitset>
#include <vector>

#include "host/common/frame_mailbox.h"
#include "host/common/key_event.h"
#include "host/common/pace_clock.h"
#include "host/desktop/clip_recorder.h"
#include "host/sdl/game_thread.h"
#include "host/sdl/gamepads.h"
#include "host/sdl/window.h"

namespace host::sdl {

// Why the event loop is woken: the code of its user event.
enum class WakeCode : Sint32 { frameWaiting = 1, gameEnded = 2 };

// Wakes the event loop from another thread: a "frame waiting" or "game ended" event, each pushed
// only while the previous one has not been seen, so that the queue never floods.
class EventLoopWaker {
 public:
  explicit EventLoopWaker(Uint32 type) : type_(type) {}
  void wake(std::atomic<bool>& pending, WakeCode code) {
    if (muted_.load() || pending.exchange(true)) return;
    SDL_Event event{};
    event.type = type_;
    event.user.code = static_cast<Sint32>(code);
    SDL_PushEvent(&event);
  }
  // No more events: the loop is gone, and pushing one would reach for the X server too.
  void mute() { muted_.store(true); }

 private:
  Uint32 type_;
  std::atomic<bool> muted_{false};
};

class EventLoop {
 public:
  using Clock = common::PaceClock::Clock;
  EventLoop(Window& window, GameThread& game, Gamepads* pads, Uint32 wakeType,
            std::atomic<bool>& framePending, std::atomic<bool>& endPending,
            const common::PaceClock& pace, desktop::ClipRecorder& video,
            Clock::duration framePeriod)
      : window_(&window),
        game_(&game),
        pads_(pads),
        pace_(&pace),
        video_(&video),
        wakeType_(wakeType),
        framePending_(&framePending),
        endPending_(&endPending),
        framePeriod_(framePeriod) {}

  // Until the game ends or the player closes the window.
  void run(common::FrameMailbox& mailbox);

 private:
  void handle(const SDL_Event& event);
  void handleKey(const SDL_KeyboardEvent& key);
  void strikePadKeys();
  // The newest frame, saved where the user keeps pictures; where is said on standard error.
  void takeScreenshot();
  void toggleVideo();

  Window* window_;
  GameThread* game_;
  Gamepads* pads_;  // none without SDL's game controller subsystem
  std::vector<common::KeyBytes> padKeys_;
  const common::PaceClock* pace_;
  desktop::ClipRecorder* video_;
  common::FrameMailbox* mailbox_ = nullptr;
  common::Frame frame_;  // the newest taken from the mailbox
  Uint32 wakeType_;
  std::atomic<bool>* framePending_;
  std::atomic<bool>* endPending_;
  Clock::duration framePeriod_;
  bool finished_ = false;
  bool needsPresent_ = true;
  std::bitset<SDL_NUM_SCANCODES> windowKeysDown_;
};

}  // namespace host::sdl
