// Writes and reads replay files: one field a line, decimal times, hexadecimal bytes and hashes,
// and a checksum line over everything before it.
#include "host/replay/replay_file.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>

#include "host/common/fingerprints.h"
#include "host/common/hex.h"
#include "host/common/output_file.h"
#include "host/common/quoted.h"
#include "host/common/whole_number.h"
#include "services/pc_keys.h"

namespace host::replay {

using common::EndKind;
using common::KeyEvent;
using common::quoted;

namespace {

// Turns a replay into text and back, strictly enough that a file is either read whole or refused
// with a reason. Writing picks the lowest format version that can hold the replay, then adds the
// fields in a fixed order and a checksum. Reading goes from the outside in: size, magic and
// version, checksum, then the body, whose fields are taken line by line in the order they were
// written. Errors travel as values in a variant, and the first one ends the parse. The parser's
// string views point into the caller's text, which must stay alive until it returns.
constexpr std::string_view kChecksumField = "checksum";

std::uint64_t checksumOf(std::string_view text) {
  return common::fnv1a64(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// A whole number in its one spelling: at most 18 digits, no leading zero, at most `maxValue`.
std::optional<std::int64_t> decimal(std::string_view word, std::int64_t maxValue) {
  // Eighteen digits stay below the 64-bit limit, so no accepted length can overflow. "0" passes
  // but "007" does not, which keeps one spelling for each number.
  if (word.size() > 18 || (word.size() > 1 && word.front() == '0')) return {};
  const auto value = common::parseWholeNumber<std::int64_t>(word);
  if (!value || *value > maxValue) return {};
  return value;
}

// Splits at each single space and keeps empty words: "a  b" gives three, so a doubled space makes
// the word count wrong and the line is refused. Even an empty line gives one empty word, so
// front() on the result is valid.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> result;
  std::size_t start = 0;
  while (true) {
    const auto space = line.find(' ', start);
    // On the last word `space` is npos, and substr cuts the oversized length to the end of the
    // line.
    result.push_back(line.substr(start, space - start));
    if (space == std::string_view::npos) return result;
    start = space + 1;
  }
}

// The ways a recorded run can end: a run-time error has no replay.
std::optional<EndKind> runEndNamed(std::string_view name) {
  // Compares with endKindName(), which formatReplay() also writes, so both sides share one
  // spelling.
  for (const EndKind end : {EndKind::exit, EndKind::closed, EndKind::until})
    if (common::endKindName(end) == name) return end;
  return {};
}

bool isPrefixByte(std::uint8_t byte) {
  return byte == services::scan::kExtendedPrefix || byte == services::scan::kPausePrefix;
}

// The body between the magic line and the checksum line, one line at a time, counted from 2.
class BodyReader {
 public:
  explicit BodyReader(std::string_view body) : rest_(body) {}

  std::size_t lineNumber() const { return lineNumber_; }
  // Each line of the body ends with a newline, so counting newlines counts the lines not yet
  // taken.
  std::size_t linesLeft() const {
    return static_cast<std::size_t>(std::count(rest_.begin(), rest_.end(), '\n'));
  }

  // Looks without taking the line, which lets the parser test for an optional one.
  bool nextStartsWith(std::string_view prefix) const { return rest_.starts_with(prefix); }

  // The next line's words, or none at the end of the body.
  std::optional<std::vector<std::string_view>> next() {
    const auto line = nextLine();
    if (!line) return {};
    return words(*line);
  }

  // The next line as it is in the text, or none at the end of the body.
  std::optional<std::string_view> nextLine() {
    if (rest_.empty()) return {};
    const auto newline = rest_.find('\n');  // the body always ends with one
    const std::string_view line = rest_.substr(0, newline);
    rest_.remove_prefix(newline + 1);
    // Counted as the line is handed out, so error() names the line just read. The count starts at
    // 1 for the magic line, which is not part of the body.
    ++lineNumber_;
    return line;
  }

  ReplayError error(const std::string& what) const {
    return ReplayError{"damaged replay: line " + std::to_string(lineNumber_) + ": " + what};
  }

 private:
  std::string_view rest_;
  std::size_t lineNumber_ = 1;
};

// A "NAME VALUE..." line with `valueCount` values; the values, or an error naming what was wanted.
std::variant<std::vector<std::string_view>, ReplayError> field(BodyReader& reader,
                                                               std::string_view name,
                                                               std::size_t valueCount) {
  auto line = reader.next();
  if (!line) return ReplayError{"damaged replay: it ends before its " + quoted(name) + " line"};
  // The name is itself one of the words, hence the extra one. Surplus values are refused just as
  // missing ones are.
  if (line->front() != name || line->size() != valueCount + 1) {
    return reader.error("expected " + quoted(name) + " with " + std::to_string(valueCount) +
                        " value(s)");
  }
  line->erase(line->begin());
  return *line;
}

// The words of a key event's line, found in place: its time, its bytes and its character.
struct EventWords {
  // A time, the most bytes an event may have, and a character. The fixed array spares an
  // allocation for each event.
  static constexpr std::size_t kMost = 1 + kMaxKeyEventBytes + 1;
  std::array<std::string_view, kMost> word;
  std::size_t count = 0;
  bool tooMany = false;
};

EventWords eventWords(std::string_view line) {
  EventWords words;
  std::size_t start = 0;
  while (true) {
    const auto space = line.find(' ', start);
    // Tested before storing, so it is reached only when there is one more word than fits; a line
    // of exactly kMost words returns below with tooMany still false.
    if (words.count == EventWords::kMost) {
      words.tooMany = true;
      return words;
    }
    words.word[words.count++] = line.substr(start, space - start);
    if (space == std::string_view::npos) return words;
    start = space + 1;
  }
}

// Any byte count the parser accepts must fit in the event's own storage.
static_assert(kMaxKeyEventBytes <= common::ScanBytes::kCapacity);

std::variant<KeyEvent, ReplayError> keyEvent(const BodyReader& reader, std::string_view text) {
  const EventWords line = eventWords(text);
  const auto tooManyOrFew = [&reader] {
    return reader.error("a key event holds 1 to " + std::to_string(kMaxKeyEventBytes) + " bytes");
  };
  if (line.tooMany) return tooManyOrFew();
  KeyEvent event;
  const auto atNs = decimal(line.word[0], common::kMaxRunNs);
  if (!atNs) return reader.error("bad key event time " + quoted(line.word[0]));
  event.atNs = *atNs;
  // For "1500 39 =20" there are three words, so this starts at 2; the last word is the character,
  // which lowers it to 1, and the loop below reads only "39".
  std::size_t byteWords = line.count - 1;
  const std::string_view last = line.word[line.count - 1];
  if (byteWords > 0 && last.starts_with('=')) {
    const auto character = common::parseHexDigits(last.substr(1), 2);
    if (!character) return reader.error("bad character " + quoted(last));
    event.character = static_cast<std::uint8_t>(*character);
    --byteWords;
  }
  // The limit on words is not enough here: a line without a character can hold one byte too many
  // and still fit in the array.
  if (byteWords == 0 || byteWords > kMaxKeyEventBytes) return tooManyOrFew();
  for (std::size_t i = 1; i <= byteWords; ++i) {
    const auto byte = common::parseHexDigits(line.word[i], 2);
    if (!byte) return reader.error("bad scan-code byte " + quoted(line.word[i]));
    event.bytes.push_back(static_cast<std::uint8_t>(*byte));
  }
  // back() is valid because the check above left at least one byte.
  if (isPrefixByte(event.bytes.back())) {
    return reader.error("a key event ends with a prefix byte, without the code it announces");
  }
  return event;
}

// The order of the reads is the format: it must match formatReplay() line for line, and a change
// to one needs the same change in the other.
std::variant<Replay, ReplayError> parseBody(std::string_view body, int version) {
  BodyReader reader(body);
  Replay replay;

  auto timeOfDay = field(reader, "time-of-day", 1);
  if (auto* error = std::get_if<ReplayError>(&timeOfDay)) return *error;
  const auto hundredths =
      decimal(std::get<0>(timeOfDay)[0], std::int64_t{services::kHundredthsPerDay} - 1);
  if (!hundredths) return reader.error("bad time of day (hundredths since midnight)");
  replay.start.startHundredths = static_cast<std::uint32_t>(*hundredths);

  // In version 1 a challenge line is not looked for, so it fails as a wrong "end" line.
  if (version >= 2 && reader.nextStartsWith("challenge ")) {
    // Version 2 names the day, whose value is the public rule's; version 3 gives the value too.
    auto challenge = field(reader, "challenge", version >= 3 ? 2 : 1);
    if (auto* error = std::get_if<ReplayError>(&challenge)) return *error;
    const std::string_view day = std::get<0>(challenge)[0];
    const auto parsedDay = common::parseChallengeDay(day);
    if (!parsedDay) return reader.error("bad challenge day " + quoted(day) + " (want YYYY-MM-DD)");
    // Fills in the value that follows from the day; version 3 overwrites it below with the one in
    // the file.
    replay.start.challenge = common::practiceChallenge(*parsedDay);
    if (version >= 3) {
      const auto value =
          decimal(std::get<0>(challenge)[1], std::int64_t{services::kHundredthsPerDay} - 1);
      if (!value) return reader.error("bad challenge time of day (hundredths since midnight)");
      replay.start.challenge->timeOfDay = static_cast<std::uint32_t>(*value);
    }
  }
  // Version 3 is only for what version 2 cannot say, so that each replay has one spelling.
  if (version >= 3 &&
      (!replay.start.challenge ||
       *replay.start.challenge == common::practiceChallenge(replay.start.challenge->day)))
    return reader.error(
        "version 3 is for a challenge with a board's value; this replay is version 2's");

  auto end = field(reader, "end", 2);
  if (auto* error = std::get_if<ReplayError>(&end)) return *error;
  const auto endNs = decimal(std::get<0>(end)[0], common::kMaxRunNs);
  if (!endNs) return reader.error("bad end time " + quoted(std::get<0>(end)[0]));
  replay.endNs = *endNs;
  const auto how = runEndNamed(std::get<0>(end)[1]);
  if (!how) return reader.error("unknown way to end " + quoted(std::get<0>(end)[1]));
  replay.end = *how;

  // Kept apart because the replay's own tone hash is optional. Version 1 leaves that one empty,
  // and formatVersionOf() then gives 1 again when the replay is written back.
  std::uint64_t toneHash = 0;
  std::vector<std::pair<const char*, std::uint64_t*>> hashes = {{"screen", &replay.screenHash},
                                                                {"state", &replay.stateHash}};
  if (version >= 2) hashes.emplace_back("sound", &toneHash);
  for (auto [name, hash] : hashes) {
    auto line = field(reader, name, 1);
    if (auto* error = std::get_if<ReplayError>(&line)) return *error;
    const auto value = common::parseHexDigits(std::get<0>(line)[0], 16);
    if (!value) return reader.error("bad " + std::string(name) + " hash");
    *hash = *value;
  }
  if (version >= 2) replay.toneHash = toneHash;

  auto events = field(reader, "events", 1);
  if (auto* error = std::get_if<ReplayError>(&events)) return *error;
  const auto count = decimal(std::get<0>(events)[0], std::numeric_limits<std::int64_t>::max());
  if (!count) return reader.error("bad event count");
  // Checked before anything is kept for them, so that a huge count costs nothing.
  const std::size_t lines = reader.linesLeft();
  // After the events line only key events may follow, so this also refuses stray lines at the end
  // of the body.
  if (static_cast<std::size_t>(*count) != lines) {
    return reader.error("says " + std::to_string(*count) + " key events but holds " +
                        std::to_string(lines));
  }
  // Reserves for the lines counted in the text, which the file size limit bounds.
  replay.keys.reserve(lines);
  while (const auto line = reader.nextLine()) {
    const auto event = keyEvent(reader, *line);
    if (const auto* error = std::get_if<ReplayError>(&event)) return *error;
    const KeyEvent& key = std::get<KeyEvent>(event);
    // Equal times are allowed: 500 after 500 is kept, 499 after 500 is refused.
    if (!replay.keys.empty() && key.atNs < replay.keys.back().atNs) {
      return reader.error("time goes back (" + std::to_string(key.atNs) + " ns after " +
                          std::to_string(replay.keys.back().atNs) + " ns)");
    }
    // A key at the very moment of the end is accepted.
    if (key.atNs > replay.endNs) return reader.error("a key event after the run's end");
    replay.keys.push_back(key);
  }
  return replay;
}

}  // namespace

// The lowest version that can express the replay. No tone hash means 1; a challenge whose value
// differs from the practice one for its day needs 3; the rest are 2. The parser refuses a version
// 3 file that 2 could express, so a wrong choice here would make files that do not read back.
int formatVersionOf(const Replay& replay) {
  if (!replay.toneHash) return 1;
  const auto& challenge = replay.start.challenge;
  if (challenge && *challenge != common::practiceChallenge(challenge->day)) return 3;
  return 2;
}

std::string formatReplay(const Replay& replay) {
  const int version = formatVersionOf(replay);
  std::string text = std::string(kReplayMagic) + " " + std::to_string(version) + "\n";
  text += "time-of-day " + std::to_string(replay.start.startHundredths) + "\n";
  // Without a tone hash the version is 1, whose reader would refuse the challenge line.
  assert(!replay.start.challenge || replay.toneHash);
  if (replay.start.challenge) {
    text += "challenge " + common::challengeDayText(replay.start.challenge->day);
    if (version >= 3) text += " " + std::to_string(replay.start.challenge->timeOfDay);
    text += "\n";
  }
  text += "end " + std::to_string(replay.endNs) + " " +
          std::string(common::endKindName(replay.end)) + "\n";
  text += "screen " + common::hexDigits(replay.screenHash, 16) + "\n";
  text += "state " + common::hexDigits(replay.stateHash, 16) + "\n";
  if (replay.toneHash) text += "sound " + common::hexDigits(*replay.toneHash, 16) + "\n";
  text += "events " + std::to_string(replay.keys.size()) + "\n";
  for (const KeyEvent& event : replay.keys) {
    // The parser refuses an event outside these bounds, so writing one would make a replay that
    // cannot be read.
    assert(!event.bytes.empty() && event.bytes.size() <= kMaxKeyEventBytes);
    text += std::to_string(event.atNs);
    for (const std::uint8_t byte : event.bytes)
      text += " " + common::hexDigits(byte, 2);
    if (event.character) text += " =" + common::hexDigits(*event.character, 2);
    text += "\n";
  }
  // The sum is computed before the line is appended, so it covers the text up to and including the
  // newline before it, the same range parseReplay() checks.
  text += std::string(kChecksumField) + " " + common::hexDigits(checksumOf(text), 16) + "\n";
  return text;
}

std::variant<Replay, ReplayError> parseReplay(std::string_view text) {
  if (text.size() > kMaxReplayFileBytes) return ReplayError{"too large for a replay file"};
  // Without any newline this is the whole text, which the test for a final newline further down
  // refuses.
  const std::string_view firstLine = text.substr(0, text.find('\n'));
  const std::string magic = std::string(kReplayMagic) + " ";
  if (!firstLine.starts_with(magic)) {
    return ReplayError{"not a replay file (it does not begin with " + quoted(kReplayMagic) + ")"};
  }
  const std::string_view versionText = firstLine.substr(magic.size());
  int version = 0;
  // Compares spellings instead of parsing a number, so "01" or a trailing space matches no
  // version.
  for (int known = 1; known <= kReplayFormatVersion; ++known)
    if (versionText == std::to_string(known)) version = known;
  if (version == 0) {
    return ReplayError{"replay format version " + quoted(versionText) + " is not one this " +
                       "program reads (it reads versions 1 to " +
                       std::to_string(kReplayFormatVersion) + ")"};
  }

  // The last line holds the checksum of everything before it.
  const std::string damaged = "damaged replay: ";
  // Also refuses a text that is only the first line, so the search below has a newline to find
  // before the last line.
  if (!text.ends_with('\n') || firstLine.size() + 1 == text.size()) {
    return ReplayError{damaged + "cut short (it does not end with its checksum line)"};
  }
  // Starts the search before the final newline. In "A\nBC\n", five characters, it begins at index
  // 3 and finds index 1, so the last line starts at 2 and is 5 - 1 - 2 = 2 characters long.
  const std::size_t checksumStart = text.rfind('\n', text.size() - 2) + 1;
  const std::string_view checksumLine = text.substr(checksumStart, text.size() - 1 - checksumStart);
  const auto checksumWords = words(checksumLine);
  const auto checksum = checksumWords.size() == 2 && checksumWords[0] == kChecksumField
                            ? common::parseHexDigits(checksumWords[1], 16)
                            : std::nullopt;
  if (!checksum) return ReplayError{damaged + "cut short (it does not end with its checksum line)"};
  // Checked before the body is parsed, so ordinary damage is reported as such and not as a
  // puzzling field error.
  if (*checksum != checksumOf(text.substr(0, checksumStart))) {
    return ReplayError{damaged + "its checksum does not match its contents"};
  }
  // The slice stops where the checksum line starts, so the body is either empty or ends with a
  // newline, as BodyReader requires.
  return parseBody(text.substr(firstLine.size() + 1, checksumStart - firstLine.size() - 1),
                   version);
}

std::variant<std::string, ReplayError> readReplayText(const std::string& path) {
  auto cannotRead = [&path](int error) {
    return ReplayError{"cannot read " + common::quoted(path) + ": " +
                       (error != 0 ? std::strerror(error) : "the read failed")};
  };
  // Cleared first, so that an old error is not reported when opening fails without setting one; a
  // zero gives the general message.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return cannotRead(errno);
  // What the file holds, a piece at a time, and a byte past the limit at most: enough to refuse it.
  constexpr std::size_t kPieceBytes = 64 * 1024;
  std::string text;
  std::array<char, kPieceBytes> piece{};
  while (text.size() <= kMaxReplayFileBytes) {
    errno = 0;
    // Never asks for more than one byte past the limit. That byte makes the text too long, which
    // ends the loop and lets parseReplay() refuse it by size.
    const std::size_t wanted = std::min(piece.size(), kMaxReplayFileBytes + 1 - text.size());
    in.read(piece.data(), static_cast<std::streamsize>(wanted));
    // A folder opens, and says what it is at the first read.
    if (in.bad()) return cannotRead(errno);
    text.append(piece.data(), static_cast<std::size_t>(in.gcount()));
    // A file whose length is an exact multiple of the piece takes one more read, which brings
    // nothing and sets the end.
    if (in.eof()) break;
  }
  return text;
}

std::variant<Replay, ReplayError> parseReplayOf(const std::string& path, std::string_view text) {
  auto parsed = parseReplay(text);
  // The parser does not know the path, so it is put in front here; errors from readReplayText()
  // already name it.
  if (auto* error = std::get_if<ReplayError>(&parsed))
    error->message.insert(0, common::printable(path) + ": ");
  return parsed;
}

std::variant<Replay, ReplayError> readReplayFile(const std::string& path) {
  const auto text = readReplayText(path);
  if (const auto* error = std::get_if<ReplayError>(&text)) return *error;
  return parseReplayOf(path, std::get<std::string>(text));
}

// The whole text is formatted before the output function is called.
void writeReplayFile(const Replay& replay, const std::string& path) {
  common::writeOutputFile(path, formatReplay(replay));
}

}  // namespace host::replay
