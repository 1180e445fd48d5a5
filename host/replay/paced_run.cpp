// A paced run from its feed to its end, and the replay of what it did.
#include "host/replay/paced_run.h"

#include <exception>
#include <utility>

#include "host/common/fingerprints.h"
#include "services/program_end.h"

namespace host::replay {

using common::EndKind;

namespace {

// A recorded run's keys and end, as the headless runner reads a replay; none for a player's.
common::PacedFeed feedOf(const std::optional<Replay>& replay) {
  common::PacedFeed feed;
  if (replay) {
    // The qualified name reaches the feedOf that takes a Replay, not this overload.
    ReplayFeed replayed = replay::feedOf(*replay);
    feed.scriptedKeys = std::move(replayed.keys);
    feed.untilNs = replayed.untilNs;
  }
  return feed;
}

}  // namespace

// Members are built in the order the class declares them, and this relies on it: replay_ comes
// first because the host's feed and the emulation's start are read from it, and host_ precedes
// emulation_, which is given it.
PacedRun::PacedRun(common::FrameMailbox& mailbox, std::function<void()> framePublished,
                   const common::PaceClock& pace, common::PaceWaiter& waiter,
                   std::chrono::nanoseconds framePeriod, const common::RunStart& start,
                   std::optional<Replay> replay)
    : replay_(std::move(replay)),
      host_(mailbox, std::move(framePublished), pace, waiter, framePeriod, feedOf(replay_)),
      emulation_(host_, replay_ ? replay_->start : start) {
  // Has to wait for the body, when the emulation and the segment queue both exist.
  host_.attach(emulation_, segments_);
}

const common::RunEnd& PacedRun::run() {
  try {
    emulation_.game.run();
  } catch (const common::RunStopped& stop) {
    // A quit and the feed's end both arrive as this exception, with exit code 0 and the time of
    // the stop.
    end_ = {EndKind::closed, 0, {}, stop.atNs};
  } catch (const services::ProgramEnd& end) {
    end_ = common::programEnded(end, emulation_.machine.clock.nowNs());
  } catch (const std::exception& error) {
    end_ = {EndKind::error, 1, error.what(), emulation_.machine.clock.nowNs()};
  }
  return end_;
}

void PacedRun::keyStruck(const common::KeyBytes& key) {
  if (replaying() || key.count == 0) return;
  host_.keyStruck(key);
}

RunResult PacedRun::result() const {
  return {end_, common::screenHash(emulation_.machine.screen),
          common::stateHash(emulation_.game.state()), host_.toneHash()};
}

std::optional<Replay> PacedRun::recording() const {
  if (end_.kind == EndKind::error) return std::nullopt;
  return recordReplay(emulation_.start, host_.deliveredKeys(), result());
}

ReplayCheck PacedRun::checkAgainstReplay() const {
  // Needs a run that was given a replay, since replay_ is dereferenced unchecked; replaying()
  // tells.
  return checkReplay(*replay_, result());
}

Replay PacedRun::replaySoFar(services::EmulatedNs endNs) const {
  // Reads no screen, game state or tone hash, which the game's thread may be changing meanwhile.
  Replay replay;
  replay.start = emulation_.start;
  replay.toneHash = 0;
  replay.keys = host_.deliveredKeysSoFar();
  // A key at exactly endNs stays, as the parser accepts it; with endNs 500, one at 501 goes.
  std::erase_if(replay.keys, [endNs](const auto& key) { return key.atNs > endNs; });
  replay.endNs = endNs;
  replay.end = EndKind::until;
  return replay;
}

}  // namespace host::replay
