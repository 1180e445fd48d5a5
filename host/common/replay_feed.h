// A session and its replay, for every host: the replay of a session that has ended, and what a
// replay feeds a host to run the session again (its keys at their instants, and where it stops).
#pragma once

#include <cstdint>
#include <vector>

#include "game/game_state.h"
#include "host/common/key_event.h"
#include "host/common/replay_file.h"
#include "services/emulated_time.h"
#include "services/screen.h"

namespace host::common {

// The replay of a session that ended at `endNs` in the way `end`, with this screen and state.
Replay sessionReplay(std::uint32_t startHundredths, std::vector<KeyEvent> keys,
                     services::EmulatedNs endNs, SessionEnd end, const services::Screen& screen,
                     const game::GameState& state);

struct ReplayFeed {
  std::uint32_t startHundredths = 0;
  std::vector<KeyEvent> keys;
  // The host stops the run when emulated time reaches this: just past a program's end (a stop at
  // that very instant would come before the program could end), exactly at a closed window's or
  // a time limit's.
  services::EmulatedNs untilNs = 0;
};

ReplayFeed replayFeed(const Replay& replay);

}  // namespace host::common
