// A recorded run as a file: what its outcome depends on (the time of day at start, every key
// event at the emulated instant the game took it, when and how it ended) and fingerprints of the
// screen and the game state it ended with and of the tones it played. The format is described in
// docs/replay-format.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/common/challenge.h"
#include "host/common/error.h"
#include "host/common/key_event.h"
#include "host/common/run_end.h"
#include "host/common/run_start.h"
#include "services/emulated_time.h"
#include "services/time_of_day.h"

namespace host::replay {

inline constexpr std::string_view kReplayMagic = "intercept-shield-replay";
// The newest version, which a challenge with a value of its own (a score board's draw) needs;
// versions 1 (without the tones' fingerprint) and 2 (a challenge by the public rule) are still
// read and written.
inline constexpr int kReplayFormatVersion = 3;
// Bounds that keep a foreign or damaged file from costing much before it is refused.
inline constexpr std::size_t kMaxReplayFileBytes = 64 * 1024 * 1024;
inline constexpr std::size_t kMaxKeyEventBytes = 8;  // the longest key, Pause, sends 6

struct Replay {
  // The time of day at the program's start, and the day's challenge if it was one (from version
  // 2): its clock read the challenge's time of day at the first game's seed. Version 2 holds the
  // day alone, whose value is the public rule's.
  common::RunStart start;
  std::vector<common::KeyEvent> keys;            // as the game took them; times never decrease
  services::EmulatedNs endNs = 0;                // no key lies later; at most common::kMaxRunNs
  common::EndKind end = common::EndKind::until;  // never error
  std::uint64_t screenHash = 0;                  // see fingerprints.h
  std::uint64_t stateHash = 0;
  // Written as version 2; none in a version 1 file, whose sound cannot be checked.
  std::optional<std::uint64_t> toneHash;
  friend bool operator==(const Replay&, const Replay&) = default;
};

// Says what is wrong and, for a damaged field, on which line.
using ReplayError = common::Error;

// The oldest version that holds the replay: 1 for one without the tones' fingerprint (as read
// from such a file; it cannot be a challenge), 3 for a challenge whose time of day is not the
// public rule's for its day, else 2. A file read and written again keeps its text.
int formatVersionOf(const Replay& replay);

// The file's text, checksum included, in formatVersionOf(replay). The replay must be well formed
// (as parseReplay accepts).
std::string formatReplay(const Replay& replay);

// Reads versions 1 to 3. Checks everything: magic and version, the checksum over the whole text,
// every field's form, times within bounds and never decreasing, the event count.
std::variant<Replay, ReplayError> parseReplay(std::string_view text);

// Reads and parses `path`; the message of an error names the file.
std::variant<Replay, ReplayError> readReplayFile(const std::string& path);
// The same in two steps, for a caller that keeps the text as it was read: the file's bytes (a
// byte past kMaxReplayFileBytes at most), and those bytes parsed, an error naming `path`.
std::variant<std::string, ReplayError> readReplayText(const std::string& path);
std::variant<Replay, ReplayError> parseReplayOf(const std::string& path, std::string_view text);

// Writes the replay to `path`; throws OutputFileError.
void writeReplayFile(const Replay& replay, const std::string& path);

}  // namespace host::replay
