// The window thread: SDL events, keys for the game, frames at the display's refresh, and the
// session's replay read before and written after.
#include "host/sdl/window_host.h"

#include <SDL.h>
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "host/common/output_file.h"
#include "host/common/pace_clock.h"
#include "host/common/quoted.h"
#include "host/common/same_file.h"
#include "host/desktop/board_submission.h"
#include "host/desktop/recording_file.h"
#include "host/desktop/screenshot.h"
#include "host/desktop/session_video.h"
#include "host/replay/replay_file.h"
#include "host/sdl/audio_output.h"
#include "host/sdl/game_thread.h"
#include "host/sdl/gamepads.h"
#include "host/sdl/key_mapping.h"
#include "host/sdl/keyboard_repeat.h"
#include "host/sdl/window.h"

namespace host::sdl {

namespace {

using Clock = common::PaceClock::Clock;

// A replay file that cannot be read or is damaged, or a recording's path that cannot be
// written: as for a bad command line.
constexpr int kExitBadCommandLine = 2;
constexpr int kExitNoWindow = 1;
constexpr int kExitNoBoard = 1;  // --challenge today: the board gave no challenge

// The event loop's longest sleep: a backstop only; frames and the game's end wake it at once.
constexpr int kIdleWaitMs = 250;

// Initialises SDL's video for the scope, and quits SDL after it.
struct SdlVideo {
  bool ok = SDL_Init(SDL_INIT_VIDEO) == 0;
  ~SdlVideo() {
    // Quitting SDL would close a stalled sound device that was left open, and wait for it for
    // good. The process is ending: the video alone goes.
    if (audioDeviceLeftOpen()) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return;
    }
    SDL_Quit();
  }
};

// The signal that ended the session, to end the process with once the recording is written;
// 0 when none did.
std::atomic<int> sessionEndingSignal{0};

// Every signal whose default is to end the process, but those that a fault sends the thread at
// fault (SIGSEGV and its kin) and SIGPIPE (ignored: a write that fails says so), ends the
// session as closing the window does, so that the recording is written: SIGINT, SIGTERM, SIGHUP
// (the terminal closed), SIGQUIT, SIGUSR1, SIGALRM, the real-time ones... SDL is told to take
// none itself. They are blocked from the start, before any thread is made, so that every thread
// inherits the block; a thread of their own then takes them with sigwait, outside any handler,
// from the time SDL can take the event. Once it is gone they stay blocked, and the end (the
// recording being written) goes on undisturbed; endProcess() then ends the process by the
// signal. SIGXFSZ is blocked too: a file grown past its limit is a write that fails, and the
// recording is kept aside.
class QuitSignals {
 public:
  static void block() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sigset_t set = signals();
    sigaddset(&set, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
  }
  static sigset_t signals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT,
                             SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR})
      sigaddset(&set, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
      sigaddset(&set, signal);
    return set;
  }
  QuitSignals() : thread_([this] { take(); }) {}
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;
  ~QuitSignals() {
    stopping_.store(true);
    pthread_kill(thread_.native_handle(), SIGHUP);
    thread_.join();
  }

 private:
  void take() {
    const sigset_t set = signals();
    int taken = 0;
    while (sigwait(&set, &taken) == 0 && !stopping_.load()) {
      int none = 0;
      sessionEndingSignal.compare_exchange_strong(none, taken);
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  }
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// SDL falls back on drivers that draw into memory when no display answers; unless the user
// asked for one of them, that is no display for a game.
bool hasDisplay() {
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  if (driver != "offscreen" && driver != "dummy") return true;
  const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  return requested != nullptr && driver == requested;
}

bool isSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// Without a runtime folder no Wayland display can be reached (unless named by an absolute
// path), and trying prints the Wayland library's own complaint: where the user chose no video
// driver, SDL is then kept to the others.
void skipUnreachableWayland() {
  if (isSet("SDL_VIDEODRIVER") || isSet("XDG_RUNTIME_DIR")) return;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland != nullptr && *wayland == '/') return;
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11,kmsdrm", SDL_HINT_DEFAULT);
}

// The time of day here, for naming the files the session saves.
std::tm localTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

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
  EventLoop(Window& window, GameThread& game, Gamepads* pads, Uint32 wakeType,
            std::atomic<bool>& framePending, std::atomic<bool>& endPending,
            const common::PaceClock& pace, desktop::SessionVideo& video,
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
  void run(common::FrameMailbox& mailbox) {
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
        if (pads_ != nullptr && pads_->handle(event, padKeys_)) {
          strikePadKeys();
          break;
        }
        if (event.type == wakeType_) {
          if (event.user.code == static_cast<Sint32>(WakeCode::gameEnded)) {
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
      if (key.repeat == 0) {
        window_->toggleFullScreen();
        needsPresent_ = true;  // a bare X server sends no event: the picture moves all the same
      }
      windowKeysDown_.set(scancode);
      return;
    }
    if (windowKeysDown_.test(scancode)) {
      if (!pressed) windowKeysDown_.reset(scancode);
      return;
    }
    game_->keyStruck(keyBytesFor(key.keysym.scancode, key.keysym.sym, key.keysym.mod, pressed));
  }

  void strikePadKeys() {
    for (const common::KeyBytes& key : padKeys_)
      game_->keyStruck(key);
    padKeys_.clear();
  }

  // The newest frame, saved where the user keeps pictures; where is said on standard error.
  void takeScreenshot() {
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

  void toggleVideo() {
    const services::EmulatedNs nowNs = pace_->nowNs();
    if (video_->recording()) {
      video_->stop(game_->replaySoFar(nowNs));
    } else {
      video_->start(nowNs);
    }
  }

  Window* window_;
  GameThread* game_;
  Gamepads* pads_;  // none without SDL's game controller subsystem
  std::vector<common::KeyBytes> padKeys_;
  const common::PaceClock* pace_;
  desktop::SessionVideo* video_;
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

// The session to play: a replay read from its file, or the time of day for a new game; and a
// recording's path that can be written. A status to exit with when not.
std::optional<int> prepareSession(const Options& options, GameThread::Session& session,
                                  std::optional<common::OutputFile>& record) {
  // A replay shown and sent goes to the board as it was read: the session is not recorded anew.
  session.record = options.recordPath.has_value() ||
                   (options.submitUrl.has_value() && !options.replayPath.has_value());
  // The recording must never replace the replay it is made from (the runner refuses the same).
  if (options.recordPath && options.replayPath &&
      common::sameFile(*options.recordPath, *options.replayPath)) {
    std::fprintf(stderr, "intercept-shield: %s\n",
                 common::cannotWrite(*options.recordPath, "'--replay' reads it").c_str());
    return kExitBadCommandLine;
  }
  if (options.challengeFromBoard) {
    // Asked first: without the board's value there is no game to play, nor a file to make.
    const desktop::BoardChallenge asked = desktop::fetchBoardChallenge(*options.submitUrl);
    if (const auto* error = std::get_if<std::string>(&asked)) {
      std::fprintf(stderr, "intercept-shield: %s\n", common::printable(*error).c_str());
      return kExitNoBoard;
    }
    session.challenge = std::get<common::Challenge>(asked);
  }
  if (options.recordPath) {
    // Found now, not when the session is over and the whole recording would be lost; a pipe is
    // opened now, and refused if no one reads it rather than waited on.
    try {
      record.emplace(*options.recordPath);
    } catch (const common::OutputFileError& error) {
      std::fprintf(stderr, "intercept-shield: %s\n", common::printable(error.what()).c_str());
      return kExitBadCommandLine;
    }
  }
  if (options.replayPath) {
    auto read = replay::readReplayFile(*options.replayPath);
    if (const auto* error = std::get_if<replay::ReplayError>(&read)) {
      std::fprintf(stderr, "intercept-shield: %s\n", common::printable(error->message).c_str());
      return kExitBadCommandLine;
    }
    session.replay = std::get<replay::Replay>(std::move(read));
    session.startHundredths = session.replay->startHundredths;
    session.challenge = session.replay->challenge;
  } else {
    session.startHundredths = localHundredthsSinceMidnight();
    if (options.challenge) session.challenge = common::practiceChallenge(*options.challenge);
  }
  return std::nullopt;
}

std::optional<int> checkDisplay(const SdlVideo& video) {
  if (video.ok && hasDisplay()) return std::nullopt;
  if (isSet("SDL_VIDEODRIVER")) {
    std::fprintf(stderr, "intercept-shield: cannot open a window with SDL_VIDEODRIVER=%s (%s)\n",
                 common::printable(std::getenv("SDL_VIDEODRIVER")).c_str(),
                 video.ok ? "no display" : common::printable(SDL_GetError()).c_str());
  } else if (isSet("DISPLAY")) {
    std::fprintf(stderr, "intercept-shield: cannot open a window, no display answers at %s\n",
                 common::printable(std::getenv("DISPLAY")).c_str());
  } else {
    std::fputs("intercept-shield: cannot open a window, no display (is DISPLAY set?)\n", stderr);
  }
  return kExitNoWindow;
}

// The session's replay where it was asked for, or kept aside where that fails after all.
int keepRecording(const std::optional<replay::Replay>& recording, int exitCode,
                  std::optional<common::OutputFile>& record) {
  if (!record) return exitCode;
  if (!recording) {
    std::fputs("intercept-shield: no replay written: the session ended on an error\n", stderr);
    return exitCode;
  }
  try {
    const desktop::RecordingWritten written =
        desktop::writeRecording(*recording, *record, localTimeNow());
    if (!written.keptAt) return exitCode;
    std::fprintf(stderr, "intercept-shield: %s; the recording is kept in %s\n",
                 common::printable(written.failure).c_str(),
                 common::printable(written.keptAt->string()).c_str());
  } catch (const std::exception& writeError) {  // a file's fault, or any other
    std::fprintf(stderr, "intercept-shield: the recording is lost: %s\n",
                 common::printable(writeError.what()).c_str());
  }
  return std::max(exitCode, 1);
}

// The process may end with the session still on: Xlib calls exit() when the connection to the X
// server breaks, from inside the window thread's wait for events. Then the game is ended as a
// closed window would end it, and its recording kept, on the way out.
class SessionOnExit {
 public:
  SessionOnExit(GameThread& game, EventLoopWaker& waker, std::optional<common::OutputFile>& record)
      : game_(&game), waker_(&waker), record_(&record), owner_(std::this_thread::get_id()) {
    static const bool registered = std::atexit([] {
                                     if (SessionOnExit* active = current_.exchange(nullptr))
                                       active->endNow();
                                   }) == 0;
    if (registered && record) current_.store(this);
  }
  SessionOnExit(const SessionOnExit&) = delete;
  SessionOnExit& operator=(const SessionOnExit&) = delete;
  ~SessionOnExit() { current_.store(nullptr); }

 private:
  void endNow() {
    // Only where the window thread itself is leaving: another thread could not wait for the game.
    if (std::this_thread::get_id() != owner_) return;
    // The game's last frame and its end would wake the loop through SDL, which reaches for the
    // X server that is gone, and Xlib would end the process once more, in the middle of this.
    waker_->mute();
    game_->stop();
    keepRecording(game_->recording(), 1, *record_);
  }
  static inline std::atomic<SessionOnExit*> current_{nullptr};
  GameThread* game_;
  EventLoopWaker* waker_;
  std::optional<common::OutputFile>* record_;
  std::thread::id owner_;
};

struct SessionResult {
  bool played = false;  // false when the window's events could not be set up
  services::ProgramEnd outcome;
  std::optional<replay::Replay> recording;
};

SessionResult playSession(Window& window, GameThread::Session session, const Options& options,
                          Clock::time_point start, std::optional<common::OutputFile>& record,
                          const Gamepads::Now& padClock) {
  SessionResult result;
  const Uint32 wakeType = SDL_RegisterEvents(1);
  if (wakeType == static_cast<Uint32>(-1)) {
    std::fprintf(stderr, "intercept-shield: %s\n", common::printable(SDL_GetError()).c_str());
    return result;
  }
  EventLoopWaker waker(wakeType);
  std::atomic<bool> framePending{false};
  std::atomic<bool> endPending{false};

  common::FrameMailbox mailbox;
  common::PaceClock pace(start);
  const auto framePeriod = std::chrono::nanoseconds(1'000'000'000 / window.refreshHz());
  GameThread game(mailbox,
                  GameThread::Events{[&] { waker.wake(framePending, WakeCode::frameWaiting); },
                                     [&] { waker.wake(endPending, WakeCode::gameEnded); }},
                  pace, framePeriod, std::move(session));
  const float gain = options.muted ? 0.0f : static_cast<float>(options.volumePercent) / 100.0f;
  AudioOutput audio(game.segments(), pace, gain);
  audio.start();
  game.start();
  const SessionOnExit onExit(game, waker, record);

  std::optional<Gamepads> pads;
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) {
    pads.emplace(keyboardRepeat(window.sdlWindow()), padClock);
  }
  desktop::SessionVideo clips(desktop::videoProgramBesideThisProgram());
  EventLoop loop(window, game, pads ? &*pads : nullptr, wakeType, framePending, endPending, pace,
                 clips, framePeriod);
  loop.run(mailbox);
  game.stop();
  // A recording still going when the session ends is a clip up to its end.
  if (clips.recording()) clips.stop(game.replaySoFar(game.stoppedAtNs()));
  result.played = true;
  result.outcome = game.outcome();
  result.recording = game.recording();
  return result;
}

}  // namespace

int runInWindow(const Options& options) {
  return runInWindow(options, Gamepads::Clock::now);
}

int runInWindow(const Options& options, const Gamepads::Now& padClock) {
  const Clock::time_point start = Clock::now();
  QuitSignals::block();
  // A pipe named by --record whose reader has left is a write that fails, and the recording is
  // kept aside, rather than the end of the process.
  std::signal(SIGPIPE, SIG_IGN);
  GameThread::Session session;
  std::optional<common::OutputFile> record;
  if (const auto status = prepareSession(options, session, record)) return *status;
  // A replay shown with --submit goes to the board as it was read, once it has been shown.
  std::string replayToSend;
  if (options.replayPath && options.submitUrl) replayToSend = replay::formatReplay(*session.replay);

  skipUnreachableWayland();
  const SdlVideo video;
  if (const auto status = checkDisplay(video)) return *status;
  std::optional<QuitSignals> quitSignals(std::in_place);
  // Game controllers are a bonus: without their subsystem the keyboard plays alone. Pads already
  // plugged in arrive as events once the window's loop runs.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    std::fprintf(stderr, "intercept-shield: no game controllers (%s)\n",
                 common::printable(SDL_GetError()).c_str());
  }
  std::string error;
  const std::unique_ptr<Window> window = Window::open(options.fullScreen, error);
  if (!window) {
    std::fprintf(stderr, "intercept-shield: cannot open a window (%s)\n",
                 common::printable(error).c_str());
    return kExitNoWindow;
  }
  SDL_StopTextInput();  // keys come as key events; no input method is needed

  const SessionResult played =
      playSession(*window, std::move(session), options, start, record, padClock);
  quitSignals.reset();
  if (!played.played) return kExitNoWindow;
  const services::ProgramEnd& outcome = played.outcome;
  if (!outcome.message.empty())
    std::fprintf(stderr, "%s\n", common::printable(outcome.message).c_str());
  const int status = keepRecording(played.recording, outcome.exitCode, record);
  if (options.submitUrl && options.replayPath) {
    return std::max(
        status, desktop::submitReplayFile("intercept-shield", *options.submitUrl,
                                          *options.playerName, *options.replayPath, replayToSend));
  }
  if (options.submitUrl && played.recording)
    return desktop::submitRecording(*options.submitUrl, *options.playerName, *played.recording,
                                    status);
  return status;
}

void endProcess(int status) {
  // Ended as the signal that ended the session would have ended it, now that the recording is
  // written: as a shell expects (128 + the signal). One that came while it was being written
  // counts as well.
  int signal = sessionEndingSignal.load();
  if (signal == 0) {
    const sigset_t ending = QuitSignals::signals();
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    for (int candidate = 1; candidate < NSIG && signal == 0; ++candidate)
      if (sigismember(&ending, candidate) == 1 && sigismember(&pending, candidate) == 1)
        signal = candidate;
  }
  if (signal != 0) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::signal(signal, SIG_DFL);
    // Nothing failed: no core for SIGQUIT's or SIGXCPU's default to dump.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::raise(signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  }
  if (audioDeviceLeftOpen()) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
  }
  std::exit(status);
}

}  // namespace host::sdl
