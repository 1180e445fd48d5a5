// The window's program: signals blocked, the run's files made sure of, the display found,
// the window opened, the game, audio and event loop run, then the recording kept and sent.
#include "host/sdl/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/common/frame_mailbox.h"
#include "host/common/output_file.h"
#include "host/common/pace_clock.h"
#include "host/common/quoted.h"
#include "host/desktop/board_submission.h"
#include "host/desktop/clip_recorder.h"
#include "host/replay/replay_file.h"
#include "host/sdl/audio_output.h"
#include "host/sdl/display_probe.h"
#include "host/sdl/event_loop.h"
#include "host/sdl/game_thread.h"
#include "host/sdl/gamepads.h"
#include "host/sdl/keyboard_repeat.h"
#include "host/sdl/quit_signals.h"
#include "host/sdl/recording_on_exit.h"
#include "host/sdl/run_files.h"
#include "host/sdl/window.h"

namespace host::sdl {

namespace {

using Clock = common::PaceClock::Clock;

struct PlayedRun {
  bool played = false;  // false when the window's events could not be set up
  common::RunEnd end;
  std::optional<replay::Replay> recording;
};

PlayedRun playRun(Window& window, GameThread::Run run, const Options& options,
                  Clock::time_point start, std::optional<common::OutputFile>& record,
                  const Gamepads::Now& padClock) {
  PlayedRun result;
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
                  pace, framePeriod, std::move(run));
  const float gain = options.muted ? 0.0f : static_cast<float>(options.volumePercent) / 100.0f;
  AudioOutput audio(game.segments(), pace, gain);
  audio.start();
  game.start();
  const RecordingOnExit onExit(game, waker, record);

  std::optional<Gamepads> pads;
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) {
    pads.emplace(keyboardRepeat(window.sdlWindow()), padClock);
  }
  desktop::ClipRecorder clips(desktop::videoProgramBesideThisProgram());
  EventLoop loop(window, game, pads ? &*pads : nullptr, wakeType, framePending, endPending, pace,
                 clips, framePeriod);
  loop.run(mailbox);
  game.stop();
  // A recording still going when the run ends is a clip up to its end.
  if (clips.recording()) clips.stop(game.replaySoFar(game.end().atNs));
  result.played = true;
  result.end = game.end();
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
  GameThread::Run run;
  std::optional<common::OutputFile> record;
  if (const auto status = prepareRun(options, run, record)) return *status;
  // A replay shown with --submit goes to the board as it was read, once it has been shown.
  std::string replayToSend;
  if (options.replayPath && options.submitUrl) replayToSend = replay::formatReplay(*run.replay);

  skipUnreachableWayland();
  const SdlVideo video;
  if (!hasUsableDisplay(video)) return kExitNoWindow;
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

  const PlayedRun played = playRun(*window, std::move(run), options, start, record, padClock);
  quitSignals.reset();
  if (!played.played) return kExitNoWindow;
  const common::RunEnd& end = played.end;
  if (!end.message.empty()) std::fprintf(stderr, "%s\n", common::printable(end.message).c_str());
  const int status = keepRecording(played.recording, end.exitCode, record);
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

}  // namespace host::sdl
