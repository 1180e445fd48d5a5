// The emulated clock that every service call advances by its cost; the host hears of each move.
//
// The rule the idle skip rests on: every step that reads or changes the machine's or the game's
// state counts as a change. A service call that charges its time with advance() counts; a read of
// the time of day and a draw of the random generator count (they call noteChange); so does each
// key byte recorded and each dispatch that finds work. Only a test and a read that found no key
// pass their time with advanceWithoutChange(). While the count stands still, a loop that only
// reads the keyboard repeats itself exactly, and the keyboard may let whole turns of it pass at
// once (waitForQuietTurns, skip). Builds that check the skip (CIS_CHECK_IDLE_SKIP, on in the
// sanitizer builds) watch one turn for real before every skip and stop the program if the state
// digest came out of it changed: a turn that leaves everything as it was, reading no time, is
// one that every later turn repeats.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "services/emulated_time.h"
#include "services/machine_host.h"

namespace services {

class EmulatedClock {
 public:
  explicit EmulatedClock(MachineHost& host) : host_(&host) {}

  EmulatedNs nowNs() const { return nowNs_; }

  // Charges `durationNs` of emulated time (a service call's cost) and tells the host. The call
  // may have changed the machine or the game.
  void advance(EmulatedNs durationNs) {
    ++changes_;
    move(durationNs);
  }
  // The same for a step that leaves everything as it was: a test, a read that found no key.
  void advanceWithoutChange(EmulatedNs durationNs) { move(durationNs); }

  // Moves on to the start of the next playback tick: how a wait for the music passes its time.
  void advanceToNextTick() { advance(tickStartNs(lastTickAt(nowNs_) + 1) - nowNs_); }

  // Counts the steps that may have changed something or read the time, and the keys recorded:
  // while it stands still, the game repeats itself.
  std::uint64_t changeCount() const { return changes_; }
  void noteChange() { ++changes_; }

  // The game can only wait, and has for turns of `periodNs` with nothing counted: asks the host
  // for its next event, which in the window waits for the player (for minutes, at a title), and
  // says by how many whole turns time can jump ahead. The turns end before the event.
  std::int64_t waitForQuietTurns(EmulatedNs periodNs);
  void skip(EmulatedNs durationNs) {
    nowNs_ += durationNs;
    host_->timeSkipped(nowNs_);
  }

  // A digest of everything a wait must leave as it was (the game's state, the screen, the
  // generator), for the builds that check the skip. Set by whoever assembles the machine and
  // the game; none leaves nothing to compare.
  void setStateDigest(std::function<std::uint64_t()> digest) { stateDigest_ = std::move(digest); }
  // Whether this build checks every skip.
  static bool checksIdleSkips();

 private:
  void move(EmulatedNs durationNs) {
    nowNs_ += durationNs;
    host_->timeAdvanced(nowNs_);
  }
  // In the checking builds: false until one turn was watched for real and left the digest as
  // it was; stops the program if it did not.
  bool turnWatched(EmulatedNs periodNs);

  MachineHost* host_;
  EmulatedNs nowNs_ = 0;
  std::uint64_t changes_ = 0;
  std::function<std::uint64_t()> stateDigest_;
  // The turn being watched: where it began, and the count and digest it must end with.
  struct Watch {
    EmulatedNs startNs = 0;
    std::uint64_t changes = 0;
    std::uint64_t digest = 0;
  };
  std::optional<Watch> watch_;
};

}  // namespace services
