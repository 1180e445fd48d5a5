// A session into its replay, and a replay into what runs it again.
#include "host/common/replay_feed.h"

#include <utility>

#include "host/common/session_hash.h"

namespace host::common {

// Packs a finished session into a replay, storing hashes of its last screen and state, and unpacks
// a replay into the start value, keys and stop instant that run it again.
Replay sessionReplay(std::uint32_t startHundredths, std::vector<KeyEvent> keys,
                     services::EmulatedNs endNs, SessionEnd end, const services::Screen& screen,
                     const game::GameState& state) {
  Replay replay;
  replay.startHundredths = startHundredths;
  replay.keys = std::move(keys);
  replay.endNs = endNs;
  replay.end = end;
  replay.screenHash = screenHash(screen);
  replay.stateHash = stateHash(state);
  return replay;
}

ReplayFeed replayFeed(const Replay& replay) {
  // A program that ended itself at 1000 ns gets a limit of 1001, any other end keeps 1000.
  return {replay.startHundredths, replay.keys,
          replay.end == SessionEnd::exit ? replay.endNs + 1 : replay.endNs};
}

}  // namespace host::common
