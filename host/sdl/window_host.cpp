// The window thread: SDL events, keys for the game, frames at the display's refresh, and the
// session's replay read before and written after.
#include "host/sdl/window_host.h"

#include <SDL.h>

#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "host/common/output_file.h"
#include "host/common/pace_clock.h"
#include "host/common/replay_file.h"
#include "host/sdl/audio_output.h"
#include "host/sdl/game_thread.h"
#include "host/sdl/key_mapping.h"
#include "host/sdl/screenshot.h"
#include "host/sdl/session_video.h"
#include "host/sdl/window.h"

namespace host::sdl {

namespace {

using Clock = common::PaceClock::Clock;

// A replay file that cannot be read or is damaged, as for a bad command line.
constexpr int kExitBadReplay = 2;

// The event loop's longest sleep: a backstop only; frames and the game's end wake it at once.
constexpr int kIdleWaitMs = 250;

// Initialises SDL's video for the scope, and quits SDL after it.
struct SdlVideo {
  bool ok = SDL_Init(SDL_INIT_VIDEO) == 0;
  ~SdlVideo() {
    // Audio still initialised here means a stalled sound device was left open; quitting SDL
    // would close it, and wait for it for good. The process is ending: the video alone goes.
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return;
    }
    SDL_Quit();
  }
};

// SDL falls back on drivers that draw into memory when no display answers; unless the user
// asked for one of them, that is no display for a game.
bool hasDisplay() {
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  if (driver != "offscreen" && driver != "dummy") return true;
  const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  return requested != nullptr && driver == requested;
}

// Wakes the event loop from another thread: a "frame waiting" or "game ended" event, each pushed
// only while the previous one has not been seen, so that the queue never floods.
class EventLoopWaker {
 public:
  explicit EventLoopWaker(Uint32 type) : type_(type) {}
  void wake(std::atomic<bool>& pending, Sint32 code) {
    if (pending.exchange(true)) return;
    SDL_Event event{};
    event.type = type_;
    event.user.code = code;
    SDL_PushEvent(&event);
  }
  Uint32 type() const { return type_; }

 private:
  Uint32 type_;
};

enum WakeCode : Sint32 { kFrameWaiting = 1, kGameEnded = 2 };

class EventLoop {
 public:
  EventLoop(Window& window, GameThread& game, Uint32 wakeType, std::atomic<bool>& framePending,
            std::atomic<bool>& endPending, const common::PaceClock& pace, SessionVideo& video)
      : window_(&window),
        game_(&game),
        pace_(&pace),
        video_(&video),
        wakeType_(wakeType),
        framePending_(&framePending),
        endPending_(&endPending),
        framePeriod_(std::chrono::nanoseconds(1'000'000'000 / window.refreshHz())) {}

  // Until the game ends or the player closes the window.
  void run(common::FrameMailbox& mailbox) {
    mailbox_ = &mailbox;
    common::Frame& frame = frame_;
    Clock::time_point nextPresent = Clock::now();
    while (!finished_) {
      int timeoutMs = kIdleWaitMs;
      if (needsPresent_) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextPresent - Clock::now());
        timeoutMs = static_cast<int>(std::max<std::int64_t>(wait.count(), 0));
      }
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, timeoutMs) != 0) {
        handle(event);
        while (!finished_ && SDL_PollEvent(&event) != 0)
          handle(event);
      }
      if (finished_) break;
      const Clock::time_point now = Clock::now();
      if (needsPresent_ && now >= nextPresent) {
        mailbox.takeIfNewer(frame);
        if (frame.serial != 0) window_->present(frame);
        needsPresent_ = false;
        nextPresent = std::max(nextPresent + framePeriod_, now);
      }
    }
  }

 private:
  void handle(const SDL_Event& event) {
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
        if (event.type == wakeType_) {
          if (event.user.code == kGameEnded) {
            endPending_->store(false);
            finished_ = true;
          } else {
            framePending_->store(false);
            needsPresent_ = true;
          }
        }
        break;
    }
  }

  void handleKey(const SDL_KeyboardEvent& key) {
    const bool pressed = key.type == SDL_KEYDOWN;
    const auto scancode = static_cast<std::size_t>(key.keysym.scancode);
    if (scancode >= SDL_NUM_SCANCODES) return;
    // Print Screen belongs to the window too: it saves the picture.
    if (key.keysym.scancode == SDL_SCANCODE_PRINTSCREEN) {
      if (pressed && key.repeat == 0) takeScreenshot();
      return;
    }
    // And F12, which starts and stops a video of the session.
    if (key.keysym.scancode == SDL_SCANCODE_F12) {
      if (pressed && key.repeat == 0) toggleVideo();
      return;
    }
    // The window's own keys: the game sees neither their press nor their release.
    if (pressed && togglesFullScreen(key.keysym.sym, key.keysym.mod)) {
      if (key.repeat == 0) window_->toggleFullScreen();
      windowKeysDown_.set(scancode);
      return;
    }
    if (windowKeysDown_.test(scancode)) {
      if (!pressed) windowKeysDown_.reset(scancode);
      return;
    }
    game_->keyStruck(keyBytesFor(key.keysym.scancode, key.keysym.sym, key.keysym.mod, pressed));
  }

  // The newest frame, saved where the user keeps pictures; where is said on standard error.
  void takeScreenshot() {
    mailbox_->takeIfNewer(frame_);
    if (frame_.serial == 0) return;  // nothing shown yet
    const auto folder = picturesFolder();
    if (!folder) {
      std::fputs("intercept-shield: no screenshot: HOME is not set\n", stderr);
      return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    try {
      const auto path = saveScreenshot(frame_, *folder, local);
      std::fprintf(stderr, "intercept-shield: screenshot saved to %s\n", path.c_str());
    } catch (const std::exception& error) {
      std::fprintf(stderr, "intercept-shield: cannot save the screenshot: %s\n", error.what());
    }
  }

  void toggleVideo() {
    const services::EmulatedNs nowNs = pace_->nowNs();
    if (video_->recording()) {
      video_->stop(game_->sessionSoFar(nowNs));
    } else {
      video_->start(nowNs);
    }
  }

  Window* window_;
  GameThread* game_;
  const common::PaceClock* pace_;
  SessionVideo* video_;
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

}  // namespace

int runInWindow(const Options& options) {
  const Clock::time_point start = Clock::now();
  GameThread::Session session;
  session.record = options.recordPath.has_value();
  if (options.replayPath) {
    auto read = common::readReplayFile(*options.replayPath);
    if (const auto* error = std::get_if<common::ReplayError>(&read)) {
      std::fprintf(stderr, "intercept-shield: %s\n", error->message.c_str());
      return kExitBadReplay;
    }
    session.replay = std::get<common::Replay>(std::move(read));
    session.startHundredths = session.replay->startHundredths;
  } else {
    session.startHundredths = localHundredthsSinceMidnight();
  }

  const SdlVideo video;
  if (!video.ok) {
    std::fprintf(stderr, "intercept-shield: cannot open a window, no display (%s)\n",
                 SDL_GetError());
    return 1;
  }
  if (!hasDisplay()) {
    std::fputs("intercept-shield: cannot open a window, no display (is DISPLAY set?)\n", stderr);
    return 1;
  }
  std::string error;
  const std::unique_ptr<Window> window = Window::open(options.fullScreen, error);
  if (!window) {
    std::fprintf(stderr, "intercept-shield: cannot open a window (%s)\n", error.c_str());
    return 1;
  }
  SDL_StopTextInput();  // keys come as key events; no input method is needed
  const Uint32 wakeType = SDL_RegisterEvents(1);
  if (wakeType == static_cast<Uint32>(-1)) {
    std::fprintf(stderr, "intercept-shield: %s\n", SDL_GetError());
    return 1;
  }
  EventLoopWaker waker(wakeType);
  std::atomic<bool> framePending{false};
  std::atomic<bool> endPending{false};

  common::FrameMailbox mailbox;
  common::PaceClock pace(start);
  const auto framePeriod = std::chrono::nanoseconds(1'000'000'000 / window->refreshHz());
  GameThread game(mailbox,
                  GameThread::Events{[&] { waker.wake(framePending, kFrameWaiting); },
                                     [&] { waker.wake(endPending, kGameEnded); }},
                  pace, framePeriod, std::move(session));
  const float gain = options.muted ? 0.0f : static_cast<float>(options.volumePercent) / 100.0f;
  AudioOutput audio(game.segments(), pace, gain);
  audio.start();
  game.start();

  SessionVideo clips(runnerBesideThisProgram());
  EventLoop loop(*window, game, wakeType, framePending, endPending, pace, clips);
  loop.run(mailbox);
  game.stop();
  // A recording still going when the session ends is a clip up to its end.
  if (clips.recording()) clips.stop(game.sessionSoFar(game.stoppedAtNs()));

  const services::ProgramEnd& outcome = game.outcome();
  if (!outcome.message.empty()) std::fprintf(stderr, "%s\n", outcome.message.c_str());
  if (options.recordPath) {
    if (!game.recording()) {
      std::fputs("intercept-shield: no replay written: the session ended on an error\n", stderr);
    } else {
      try {
        common::writeReplayFile(*game.recording(), *options.recordPath);
      } catch (const common::OutputFileError& writeError) {
        std::fprintf(stderr, "intercept-shield: %s\n", writeError.what());
        return std::max(outcome.exitCode, 1);
      }
    }
  }
  return outcome.exitCode;
}

void endProcess(int status) {
  // Audio still initialised: the device was left open (see ~AudioOutput).
  if (SDL_WasInit(SDL_INIT_AUDIO) != 0) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
  }
  std::exit(status);
}

}  // namespace host::sdl
