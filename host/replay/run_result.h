// A run and its replay, whatever host ran it: what a run left behind, the replay that records
// it, what a replay feeds a host to run the run again, and whether a run matched its replay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/emulation.h"
#include "host/common/key_event.h"
#include "host/common/run_end.h"
#include "host/replay/replay_file.h"
#include "services/emulated_time.h"

namespace host::replay {

// What a finished run left behind: how and where it ended, and the fingerprints of what it left
// (see host/common/fingerprints.h).
struct RunResult {
  common::RunEnd end;
  std::uint64_t screenHash = 0;
  std::uint64_t stateHash = 0;
  std::uint64_t toneHash = 0;
  friend bool operator==(const RunResult&, const RunResult&) = default;
};

// The replay of a run started as `start` says that delivered `keys` and ended as `result`
// says (not on a run-time error).
Replay recordReplay(const common::RunStart& start, std::vector<common::KeyEvent> keys,
                    const RunResult& result);

struct ReplayFeed {
  common::RunStart start;
  std::vector<common::KeyEvent> keys;
  // The host stops the run when emulated time reaches this: just past a program's end (a stop at
  // that very instant would come before the program could end), exactly at a closed window's or
  // a time limit's.
  services::EmulatedNs untilNs = 0;
};

ReplayFeed feedOf(const Replay& replay);

struct ReplayCheck {
  bool endMatches = false;  // stopped the same way at the same emulated instant
  bool screenMatches = false;
  bool stateMatches = false;
  bool soundMatches = false;
  bool soundChecked = false;  // a version 1 file holds no fingerprint of the sound

  // Everything the replay holds matches (the sound too, where it holds it).
  bool matches() const {
    return endMatches && screenMatches && stateMatches && (soundMatches || !soundChecked);
  }
  // What differs, for the user: "the final screen, the sound".
  std::string differences() const;
  // The verdict in one line: "replay matches", "replay differs: the sound", each followed by
  // "(sound not checked: ...)" where it was not.
  std::string verdict() const;
};

// Compares a run of feedOf(replay) with what the replay recorded.
ReplayCheck checkReplay(const Replay& replay, const RunResult& result);

}  // namespace host::replay
