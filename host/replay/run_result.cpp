// A run into its replay, a replay into what runs it again, and the two compared.
#include "host/replay/run_result.h"

#include <utility>

namespace host::replay {

using common::EndKind;

Replay recordReplay(const common::RunStart& start, std::vector<common::KeyEvent> keys,
                    const RunResult& result) {
  Replay replay;
  replay.start = start;
  replay.keys = std::move(keys);
  replay.endNs = result.end.atNs;
  replay.end = result.end.kind;
  replay.screenHash = result.screenHash;
  replay.stateHash = result.stateHash;
  replay.toneHash = result.toneHash;
  return replay;
}

ReplayFeed feedOf(const Replay& replay) {
  return {replay.start, replay.keys, replay.end == EndKind::exit ? replay.endNs + 1 : replay.endNs};
}

std::string ReplayCheck::differences() const {
  std::string text;
  const auto add = [&text](bool same, const char* what) {
    if (same) return;
    if (!text.empty()) text += ", ";
    text += what;
  };
  add(endMatches, "the end (how or when the run stopped)");
  add(screenMatches, "the final screen");
  add(stateMatches, "the final state");
  add(soundMatches || !soundChecked, "the sound");
  return text;
}

std::string ReplayCheck::verdict() const {
  std::string text = matches() ? "replay matches" : "replay differs: " + differences();
  if (!soundChecked) text += " (sound not checked: a version 1 replay holds no fingerprint of it)";
  return text;
}

ReplayCheck checkReplay(const Replay& replay, const RunResult& result) {
  ReplayCheck check;
  // A replay feeds its host a limit where a window was closed or a time limit struck: the run
  // again stops there, by that limit.
  const auto stoppedByHost = [](EndKind end) {
    return end == EndKind::closed || end == EndKind::until;
  };
  check.endMatches = result.end.atNs == replay.endNs &&
                     (result.end.kind == replay.end ||
                      (stoppedByHost(result.end.kind) && stoppedByHost(replay.end)));
  check.screenMatches = result.screenHash == replay.screenHash;
  check.stateMatches = result.stateHash == replay.stateHash;
  check.soundChecked = replay.toneHash.has_value();
  check.soundMatches = replay.toneHash == result.toneHash;
  return check;
}

}  // namespace host::replay
