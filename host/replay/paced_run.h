// A run on a paced host (the window's game thread, the page): the emulation, its paced host and
// the segments its playback takes, fed by the player's keys or by a replay, run to its end, and
// what it leaves: the replay of it, or whether it matched the replay it played.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "host/common/emulation.h"
#include "host/common/frame_mailbox.h"
#include "host/common/key_event.h"
#include "host/common/pace_clock.h"
#include "host/common/pace_waiter.h"
#include "host/common/paced_host.h"
#include "host/common/run_end.h"
#include "host/common/run_start.h"
#include "host/common/segment_queue.h"
#include "host/replay/replay_file.h"
#include "host/replay/run_result.h"

namespace host::replay {

class PacedRun {
 public:
  // A player's run started as `start` says, or, given `replay`, that recorded run played again
  // (its start, keys and end; the player's keys are then dropped). `framePublished` runs on the
  // game's thread after each publication; the waiter sleeps that thread as its host needs.
  PacedRun(common::FrameMailbox& mailbox, std::function<void()> framePublished,
           const common::PaceClock& pace, common::PaceWaiter& waiter,
           std::chrono::nanoseconds framePeriod, const common::RunStart& start,
           std::optional<Replay> replay);
  PacedRun(const PacedRun&) = delete;
  PacedRun& operator=(const PacedRun&) = delete;

  // The game's thread: runs the game until it ends, by itself, by a run-time error, or by the
  // host (a quit, the replay's end, which end it as closed). Once.
  const common::RunEnd& run();

  bool replaying() const { return replay_.has_value(); }
  // Input thread: one of the player's keys (dropped while a replay plays, or when the queue is
  // full). Any thread: the run stops at its next look at the clock, even from a sleep.
  void keyStruck(const common::KeyBytes& key);
  void requestQuit() { host_.requestQuit(); }

  // Once run() returned: how and where the run ended; the replay of it (none after a run-time
  // error, which the format has no place for); how it compares with the replay it played.
  const common::RunEnd& end() const { return end_; }
  std::optional<Replay> recording() const;
  ReplayCheck checkAgainstReplay() const;

  // Any thread, while the run goes on: its keys so far as a replay that ends at `endNs` by a
  // limit, its fingerprints left 0 (to film it again, not to check it).
  Replay replaySoFar(services::EmulatedNs endNs) const;

  // The host's own keys (a pause for a hidden page) and the audio's segments.
  common::PacedHost& host() { return host_; }
  common::SegmentQueue& segments() { return segments_; }
  const common::Emulation& emulation() const { return emulation_; }

 private:
  RunResult result() const;

  std::optional<Replay> replay_;
  common::SegmentQueue segments_;
  common::PacedHost host_;
  common::Emulation emulation_;
  common::RunEnd end_;
};

}  // namespace host::replay
