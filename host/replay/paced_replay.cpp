// Catching the program's end on a paced host, and the replay of the run it ended.
#include "host/replay/paced_replay.h"

#include <exception>
#include <utility>

#include "host/common/fingerprints.h"

namespace host::replay {

using common::EndKind;

// Links a paced host with replays in both directions. Before a run, a replay's keys and end become
// the host's feed; the run then turns the exception that ended it into an outcome, and that
// outcome, the hashes and the delivered keys make a new replay. The result and the full replay
// need the finished run, while the replay so far takes only the start, the keys and a time.
common::PacedFeed pacedFeed(const std::optional<Replay>& replay) {
  common::PacedFeed feed;
  if (replay) {
    ReplayFeed replayed = feedOf(*replay);
    feed.scriptedKeys = std::move(replayed.keys);
    feed.untilNs = replayed.untilNs;
  }
  return feed;
}

common::RunEnd runPacedGame(common::Emulation& emulation) {
  try {
    emulation.game.run();
  } catch (const common::RunStopped& stop) {
    // The stop carries its own time; the other two outcomes read the machine's clock.
    return {EndKind::closed, 0, {}, stop.atNs};
  } catch (const services::ProgramEnd& end) {
    return common::programEnded(end, emulation.machine.clock.nowNs());
  } catch (const std::exception& error) {
    return {EndKind::error, 1, error.what(), emulation.machine.clock.nowNs()};
  }
}

RunResult pacedResult(const common::Emulation& emulation, const common::PacedHost& host,
                      const common::RunEnd& end) {
  return {end, common::screenHash(emulation.machine.screen),
          common::stateHash(emulation.game.state()), host.toneHash()};
}

std::optional<Replay> pacedReplay(const common::Emulation& emulation, const common::PacedHost& host,
                                  const common::RunEnd& end) {
  if (end.kind == EndKind::error) return std::nullopt;
  return recordReplay(emulation.start, host.deliveredKeys(), pacedResult(emulation, host, end));
}

Replay pacedReplaySoFar(const common::RunStart& start, const common::PacedHost& host,
                        services::EmulatedNs endNs) {
  Replay replay;
  replay.start = start;
  // Set, not left empty: formatReplay() treats a missing tone hash as version 1, which has no
  // challenge line.
  replay.toneHash = 0;
  replay.keys = host.deliveredKeysSoFar();
  std::erase_if(replay.keys, [endNs](const auto& key) { return key.atNs > endNs; });
  replay.endNs = endNs;
  replay.end = EndKind::until;
  return replay;
}

}  // namespace host::replay
