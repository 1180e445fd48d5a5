// One run of the game in the page: the emulation on the page's thread, paced by the page's
// clock or its audio node, fed by the player's keys or by a replay, recorded for a replay file.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "host/common/frame_mailbox.h"
#include "host/common/key_event.h"
#include "host/common/pace_clock.h"
#include "host/common/run_end.h"
#include "host/replay/paced_run.h"
#include "host/replay/replay_file.h"
#include "host/web/audio_feed.h"
#include "host/web/browser_waiter.h"
#include "sound/segment_renderer.h"

namespace host::web {

// The page's refresh, as the browser's animation frames come on most displays.
inline constexpr std::chrono::nanoseconds kFramePeriod{1'000'000'000 / 60};

class PageHost {
 public:
  struct Options {
    // The time of day at the program's start and the day's challenge, if it is one; a replay
    // starts as its own start says.
    common::RunStart start;
    std::optional<replay::Replay> replay;  // a run to play again; the player's keys are ignored
  };

  // `framePublished` runs whenever a new screen waits in takeFrame().
  PageHost(Options options, void (*framePublished)());
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  // The game from its entry to its end, yielding to the page while it waits.
  void run();
  const common::RunEnd& end() const { return paced_.end(); }
  bool replaying() const { return paced_.replaying(); }

  // While it runs: a key of the player's; the page hidden or shown again; the end (as a window
  // that is closed).
  void keyStruck(const common::KeyBytes& key);
  void pageHidden(bool hidden);
  void quit() {
    quitRequested_ = true;
    paced_.requestQuit();
  }

  // The newest screen as 640 x 350 RGBA pixels, or nothing if the page has it already. The
  // pixels are followed by one byte a row: 1 where the row differs from the screen takeFrame()
  // gave before (every row the first time), so that the page looks only at those.
  const std::uint8_t* takeFrame();
  // The screen takeFrame() gave last (black before the first), its row marks as takeFrame() set.
  const std::uint8_t* lastFrame() const { return page_.data(); }
  // Is the game held by Pause (the player's or the hidden page's), and is every change of the
  // screen published? Both: nothing new comes for the page to draw until the pause ends.
  // Is the player's game before its start (the titles' key waits), where any key goes on? No
  // missile has a speed until the game starts, and the play-again question comes after one.
  bool beforeGameStart() const {
    return !replaying() && paced_.emulation().game.state().missileSpeed == 0;
  }
  bool paused() const { return paced_.emulation().machine.keyboard.paused(); }
  const game::GameState& gameState() const { return paced_.emulation().game.state(); }
  bool screenPublished() const {
    return paced_.emulation().machine.screen.generation() == publishedGeneration_;
  }
  // The next samples for the audio node.
  std::span<const float> renderAudio(std::size_t count);
  void setGain(float gain) { audio_.setGain(gain); }

  // Once ended: the replay file of the run; empty while a replay played or after a run-time
  // error, which the format has no place for.
  const std::string& recording() const { return recording_; }
  // How a replay that played to its end compared with its recording; a run-time error that
  // stopped it is an end unlike the recording's, whatever else matched. None when it was left
  // early, which proves nothing.
  struct ReplayVerdict {
    replay::ReplayCheck check;
    bool stoppedByError = false;
    bool matches() const { return !stoppedByError && check.matches(); }
  };
  const std::optional<ReplayVerdict>& replayVerdict() const { return replayVerdict_; }

 private:
  // The page stopped running while shown (frozen, or starved of the processor): the game is
  // paused as a hidden page's is, so that it does not run the time it missed all at once, and
  // goes on by itself once its time has passed that stretch in the pause.
  void pageOverslept();
  void pageCaughtUp();

  common::PaceClock pace_;
  BrowserWaiter waiter_;
  common::FrameMailbox mailbox_;
  replay::PacedRun paced_;
  AudioFeed audio_;
  common::Frame frame_;
  static constexpr std::size_t kRowBytes = services::kScreenWidth * 4;
  static constexpr std::size_t kPixelBytes = kRowBytes * services::kScreenHeight;
  std::array<std::uint8_t, kPixelBytes + services::kScreenHeight> page_{};
  bool everyRowDue_ = true;  // the page has no screen yet
  std::string recording_;
  bool quitRequested_ = false;
  std::optional<ReplayVerdict> replayVerdict_;
  std::uint64_t publishedGeneration_ = 0;
  bool pausedByPage_ = false;
  bool pausedForStall_ = false;  // by pageOverslept(), until the game has caught up
};

}  // namespace host::web
