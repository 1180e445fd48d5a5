// The machine's host on a paced game thread (the window's, the browser's): runs the playback
// ticks and delivers the keys at exact emulated instants, keeps emulated time in step with the
// pace clock, publishes the screen when it has changed, and ends the game when asked to.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "host/common/emulation.h"
#include "host/common/fingerprints.h"
#include "host/common/frame_mailbox.h"
#include "host/common/key_event.h"
#include "host/common/pace_clock.h"
#include "host/common/pace_waiter.h"
#include "host/common/segment_queue.h"
#include "host/common/spsc_queue.h"
#include "host/common/timeline.h"
#include "services/machine_host.h"
#include "sound/segment_renderer.h"

namespace host::common {

// How far emulated time may run ahead of the pace clock before the game thread sleeps: long
// enough that the game's steps sleep in few pieces, short enough that a key's effect is never a
// frame late.
inline constexpr services::EmulatedNs kMaxLeadNs = 16 * services::kNsPerMs;

// Keys struck and not yet taken by the game thread. Far more than a player can strike between
// two looks of the game thread (a millisecond apart); a key that finds it full is dropped, as the
// machine's own buffer drops one. The input thread pushes, the game thread pops.
inline constexpr std::size_t kKeyQueueCapacity = 64;
using KeyQueue = SpscQueue<KeyBytes, kKeyQueueCapacity>;

// What the game is fed besides the player's keys.
struct PacedFeed {
  std::vector<KeyEvent> scriptedKeys;       // each at its instant (a replay's)
  services::EmulatedNs untilNs = kNeverNs;  // reaching it, the host ends the game
};

class PacedHost final : public services::MachineHost {
 public:
  // `framePublished` runs on the game thread after each publication (to wake the window).
  PacedHost(FrameMailbox& mailbox, std::function<void()> framePublished, const PaceClock& pace,
            PaceWaiter& waiter, std::chrono::nanoseconds framePeriod, PacedFeed feed = {});

  // The emulation to publish, give keys to and tick, and where the segments it takes go (to the
  // audio output); set once, before the game runs.
  void attach(Emulation& emulation, SegmentQueue& segments) {
    emulation_ = &emulation;
    segments_ = &segments;
  }

  // Game thread: ticks and keys up to `nowNs`; sleeps while emulated time is ahead of the pace
  // clock; throws RunStopped once a quit was requested or the feed's end is reached: at the
  // instant of its look at the clock, or at the feed's end itself (as the headless runner's time
  // limit), though the service call that crossed it has done its work.
  void timeAdvanced(services::EmulatedNs nowNs) override;
  // Game thread, when the game can only wait: sleeps until the player strikes a key, a quit is
  // requested, a frame is due or the feed's next event comes, and lets time jump to then.
  services::EmulatedNs waitForNextEvent(services::EmulatedNs nowNs) override;
  void timeSkipped(services::EmulatedNs nowNs) override;

  // Any thread: the game thread stops at its next look at the clock, even from a sleep.
  void requestQuit();
  // Input thread: one key's bytes for the game, which takes them at its emulated now; false if
  // the queue was full and the key dropped. Wakes a sleeping game thread.
  bool keyStruck(const KeyBytes& key);

  // Game thread, once the game is over: the key events delivered, with their instants: always
  // kept, since a recording and a clip of the run (F12) are both made from them.
  const std::vector<KeyEvent>& deliveredKeys() const { return delivered_; }
  // Game thread: the fingerprint of every segment playback took so far, with its tick.
  std::uint64_t toneHash() const { return toneHash_.value(); }
  // Any thread: a copy of the key events delivered so far (for a video of the run while it
  // goes on).
  std::vector<KeyEvent> deliveredKeysSoFar() const;

 private:
  void runTimelineTo(services::EmulatedNs horizonNs);
  void runTick(std::int64_t tick);
  void deliver(const KeyEvent& event);
  // The look at the clock behind the one comparison of timeAdvanced.
  void check(services::EmulatedNs nowNs);
  void takeStruckKeys(services::EmulatedNs nowNs);
  [[noreturn]] static void endGame(services::EmulatedNs atNs);
  // Emulated time `nowNs` more than the lead ahead: sleeps until it is not, taking keys and
  // publishing the screen on the way. Returns the pace clock's time at the end.
  services::EmulatedNs catchUp(services::EmulatedNs nowNs);
  bool screenChanged() const;
  void publishIfChanged(services::EmulatedNs paceNowNs);
  bool quitRequested() const { return quitRequested_.load(std::memory_order_relaxed); }

  FrameMailbox* mailbox_;
  std::function<void()> framePublished_;
  const PaceClock* pace_;
  PaceWaiter* waiter_;
  services::EmulatedNs framePeriodNs_;
  services::EmulatedNs untilNs_;
  Emulation* emulation_ = nullptr;
  SegmentQueue* segments_ = nullptr;

  // Game thread only.
  Timeline timeline_;
  mutable std::mutex deliveredMutex_;  // the game thread appends, another thread may copy
  std::vector<KeyEvent> delivered_;
  ToneLogHash toneHash_;
  services::EmulatedNs nextCheckNs_ = 0;  // emulated time of the next look at the clock
  services::EmulatedNs lastPublishPaceNs_ = 0;
  std::uint64_t publishedGeneration_ = 0;
  bool publishedOnce_ = false;

  // Between the input thread and the game thread.
  KeyQueue struckKeys_;
  std::atomic<bool> quitRequested_{false};
};

}  // namespace host::common
