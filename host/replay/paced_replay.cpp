// Catching the program's end on a paced host, and the replay of the run it ended.
#include "host/replay/paced_replay.h"

#include <exception>
#include <utility>

#include "host/common/fingerprints.h"

namespace host::replay {

using common::RunEnd;

common::PacedFeed pacedFeed(const std::optional<Replay>& replay) {
  common::PacedFeed feed;
  if (replay) {
    ReplayFeed replayed = feedOf(*replay);
    feed.scriptedKeys = std::move(replayed.keys);
    feed.untilNs = replayed.untilNs;
  }
  return feed;
}

PacedOutcome runPacedGame(common::Emulation& emulation, const common::PacedHost& host) {
  PacedOutcome outcome;
  try {
    emulation.game.run();
  } catch (const services::ProgramEnd& end) {
    outcome.program = end;
    const bool failed = end.exitCode != 0 || !end.message.empty();
    outcome.end = host.endedTheGame() ? RunEnd::closed : failed ? RunEnd::error : RunEnd::exit;
  } catch (const std::exception& error) {
    outcome.program = services::ProgramEnd{1, error.what()};
    outcome.end = RunEnd::error;
  }
  return outcome;
}

services::EmulatedNs pacedStopNs(const common::Emulation& emulation,
                                 const common::PacedHost& host) {
  return host.endedTheGame() ? host.endedAtNs() : emulation.machine.clock.nowNs();
}

RunResult pacedResult(const common::Emulation& emulation, const common::PacedHost& host,
                      const PacedOutcome& outcome) {
  return {outcome.end, pacedStopNs(emulation, host), common::screenHash(emulation.machine.screen),
          common::stateHash(emulation.game.state()), host.toneHash()};
}

std::optional<Replay> pacedReplay(const common::Emulation& emulation, const common::PacedHost& host,
                                  const PacedOutcome& outcome) {
  if (outcome.end == RunEnd::error) return std::nullopt;
  return recordReplay(emulation.start, host.deliveredKeys(), pacedResult(emulation, host, outcome));
}

Replay pacedReplaySoFar(const common::RunStart& start, const common::PacedHost& host,
                        services::EmulatedNs endNs) {
  Replay replay;
  replay.start = start;
  replay.toneHash = 0;
  replay.keys = host.deliveredKeysSoFar();
  std::erase_if(replay.keys, [endNs](const auto& key) { return key.atNs > endNs; });
  replay.endNs = endNs;
  replay.end = RunEnd::until;
  return replay;
}

}  // namespace host::replay
