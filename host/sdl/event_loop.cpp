/*
 * Waits for SDL events until a deadline, handles those queued, then lets due controller repeats
 * strike keys and presents a frame if one is wanted. Keyboard events either act on the window
 * (full screen, screenshot, video) or become key bytes for the game; controller input collects in
 * padKeys_ and reaches the game the same way. Requests to draw just set needsPresent_, so several
 * events in one pass cost a single present. The pending flags shared with the waker are cleared
 * here as its events are handled.
 */
#include "host/sdl/event_loop.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>

#include "host/common/quoted.h"
#include "host/desktop/screenshot.h"
#include "host/sdl/key_mapping.h"
#include "host/sdl/run_files.h"

namespace host::sdl {

namespace {

// The event loop's longest sleep: a backstop only; frames and the game's end wake it at once.
constexpr int kIdleWaitMs = 250;

}  // namespace

void EventLoop::run(common::FrameMailbox& mailbox) {
  mailbox_ = &mailbox;
  common::Frame& frame = frame_;
  Clock::time_point nextPresent = Clock::now();
  while (!finished_) {
    std::optional<Clock::time_point> wakeAt;
    if (needsPresent_) wakeAt = nextPresent;
    if (const auto repeat = pads_ != nullptr ? pads_->untilNextRepeat() : std::nullopt) {
      const Clock::time_point due = Clock::now() + *repeat;
      wakeAt = wakeAt ? std::min(*wakeAt, due) : due;
    }
    int timeoutMs = kIdleWaitMs;
    if (wakeAt) {
      // Rounded up, since a wait cut from 0.4 ms to 0 would spin until the deadline. The clamp
      // turns an overdue -5 ms into 0; SDL takes a timeout of -1 as waiting without end.
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*wakeAt - Clock::now());
      timeoutMs = static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, kIdleWaitMs));
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeoutMs) != 0) {
      handle(event);
      while (!finished_ && SDL_PollEvent(&event) != 0)
        handle(event);
    }
    if (finished_) break;
    const Clock::time_point now = Clock::now();
    if (pads_ != nullptr) {
      pads_->repeatDue(padKeys_);
      strikePadKeys();
    }
    if (needsPresent_ && now >= nextPresent) {
      mailbox.takeIfNewer(frame);
      // Serial 0 means no frame has arrived yet. The request is dropped all the same, as the first
      // frame's wake event raises it again.
      if (frame.serial != 0) window_->present(frame);
      needsPresent_ = false;
      // With a 16 ms period, a present due at 100 but made at 103 puts the next at 116, so
      // lateness does not add up. After idling until 500 it is 500, not a burst of missed slots.
      nextPresent = std::max(nextPresent + framePeriod_, now);
    }
  }
}

void EventLoop::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      finished_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        window_->repaintAll();
        needsPresent_ = true;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      handleKey(event.key);
      break;
    default:
      if (pads_ != nullptr && pads_->handle(event, padKeys_)) {
        strikePadKeys();
        break;
      }
      if (event.type == wakeType_) {
        if (event.user.code == static_cast<Sint32>(WakeCode::gameEnded)) {
          endPending_->store(false);
          finished_ = true;
        } else {
          // Cleared before the mailbox is read: a frame published after this pushes a new event,
          // and an earlier one is found by the coming take.
          framePending_->store(false);
          needsPresent_ = true;
        }
      }
      break;
  }
}

void EventLoop::handleKey(const SDL_KeyboardEvent& key) {
  const bool pressed = key.type == SDL_KEYDOWN;
  const auto scancode = static_cast<std::size_t>(key.keysym.scancode);
  if (scancode >= SDL_NUM_SCANCODES) return;
  // Print Screen belongs to the window too: it saves the picture.
  if (key.keysym.scancode == SDL_SCANCODE_PRINTSCREEN) {
    if (pressed && key.repeat == 0) takeScreenshot();
    return;
  }
  // And F12, which starts and stops a video of the run.
  if (key.keysym.scancode == SDL_SCANCODE_F12) {
    if (pressed && key.repeat == 0) toggleVideo();
    return;
  }
  // The window's own keys: the game sees neither their press nor their release.
  if (pressed && togglesFullScreen(key.keysym.sym, key.keysym.mod)) {
    if (key.repeat == 0) {
      window_->toggleFullScreen();
      needsPresent_ = true;  // a bare X server sends no event: the picture moves all the same
    }
    // Remembered by scancode because the modifier may be let go first, and the release would then
    // no longer look like the shortcut.
    windowKeysDown_.set(scancode);
    return;
  }
  if (windowKeysDown_.test(scancode)) {
    if (!pressed) windowKeysDown_.reset(scancode);
    return;
  }
  game_->keyStruck(keyBytesFor(key.keysym.scancode, key.keysym.sym, key.keysym.mod, pressed));
}

void EventLoop::strikePadKeys() {
  for (const common::KeyBytes& key : padKeys_)
    game_->keyStruck(key);
  padKeys_.clear();
}

void EventLoop::takeScreenshot() {
  // This may take the frame before run() does; both share frame_, so the pending present still
  // shows it.
  mailbox_->takeIfNewer(frame_);
  if (frame_.serial == 0) return;  // nothing shown yet
  const auto folder = desktop::picturesFolder();
  if (!folder) {
    std::fputs("intercept-shield: no screenshot: HOME is not set\n", stderr);
    return;
  }
  try {
    const auto path = desktop::saveScreenshot(frame_, *folder, localTimeNow());
    std::fprintf(stderr, "intercept-shield: screenshot saved to %s\n",
                 common::printable(path.string()).c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "intercept-shield: cannot save the screenshot: %s\n",
                 common::printable(error.what()).c_str());
  }
}

void EventLoop::toggleVideo() {
  const services::EmulatedNs nowNs = pace_->nowNs();
  if (video_->recording()) {
    video_->stop(game_->replaySoFar(nowNs));
  } else {
    video_->start(nowNs);
  }
}

}  // namespace host::sdl
