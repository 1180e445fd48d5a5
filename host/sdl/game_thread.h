// The game's own thread: the machine, the music player and the game, from the program's entry to
// terminateProgram. The window thread hands it keys through its host's key queue; the audio
// thread takes the tone segments its playback ticks out; nothing else of it is shared.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

#include "host/common/frame_mailbox.h"
#include "host/common/key_event.h"
#include "host/common/pace_clock.h"
#include "host/common/pace_waiter.h"
#include "host/common/run_end.h"
#include "host/common/run_start.h"
#include "host/common/segment_queue.h"
#include "host/replay/paced_run.h"
#include "host/replay/replay_file.h"

namespace host::sdl {

class GameThread {
 public:
  struct Events {
    std::function<void()> framePublished;  // on the game thread
    std::function<void()> ended;           // on the game thread, as its last act
  };

  // How the run is fed and kept.
  struct Run {
    // The time of day at the program's start and the day's challenge, if it is one; a replay
    // starts as its own start says.
    common::RunStart start;
    // A recorded run to play again: its keys at their instants, its end. The window's keys
    // for the game are then ignored.
    std::optional<replay::Replay> replay;
    bool record = false;  // keep what a replay of this run needs
  };

  GameThread(common::FrameMailbox& mailbox, Events events, const common::PaceClock& pace,
             std::chrono::nanoseconds framePeriod, Run toRun);
  ~GameThread();  // requests a quit and joins
  GameThread(const GameThread&) = delete;
  GameThread& operator=(const GameThread&) = delete;

  void start();
  // Ends the game at its next look at the clock, and waits for its thread to finish.
  void stop();
  // After the thread has ended: how and where the run ended.
  const common::RunEnd& end() const { return paced_.end(); }
  // After the thread has ended, if the run was recorded and did not end on a run-time
  // error: the replay of it.
  const std::optional<replay::Replay>& recording() const { return recording_; }

  // Any thread: the run so far, as a replay that ends at `endNs` (its fingerprints left
  // empty: it is for making a video, not for checking).
  replay::Replay replaySoFar(services::EmulatedNs endNs) const;

  // Window thread: one key for the game (dropped while a replay plays, or when the queue is full).
  void keyStruck(const common::KeyBytes& key);
  // Audio thread: the segments that playback took, each with its tick.
  common::SegmentQueue& segments() { return paced_.segments(); }

 private:
  void run();

  Events events_;
  bool record_;
  common::ThreadPaceWaiter waiter_;
  replay::PacedRun paced_;
  std::optional<replay::Replay> recording_;
  std::thread thread_;
};

// Hundredths of a second since local midnight, for the machine's time of day.
std::uint32_t localHundredthsSinceMidnight();

}  // namespace host::sdl
