// Replay files: the documented text, and every kind of damage refused with a message.
#include "host/replay/replay_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <variant>

#include "host/common/fingerprints.h"

namespace {

using namespace host::common;
using namespace host::replay;

// Files as docs/replay-format.md shows them, checksums worked out apart from the code under test:
// version 2, the first version, without the sound's fingerprint, and the same run as a
// challenge, with the board's value (version 3) and by the public rule (version 2).
constexpr std::string_view kDocumentedFile =
    "intercept-shield-replay 2\n"
    "time-of-day 3420050\n"
    "end 7500000000 closed\n"
    "screen 0123456789abcdef\n"
    "state fedcba9876543210\n"
    "sound 89abcdef01234567\n"
    "events 3\n"
    "1000000000 39 b9\n"
    "1000000000 e0 48\n"
    "2500000000 1e =71\n"
    "checksum 0a92f827d3463f5c\n";
// The same run with no sound line, which is what formatReplay must write when toneHash is empty.
// The checksum covers the text above it, so changing the version digit and dropping the sound line
// gives a different one. Edit any line here and the checksum must be worked out again.
constexpr std::string_view kDocumentedVersion1File =
    "intercept-shield-replay 1\n"
    "time-of-day 3420050\n"
    "end 7500000000 closed\n"
    "screen 0123456789abcdef\n"
    "state fedcba9876543210\n"
    "events 3\n"
    "1000000000 39 b9\n"
    "1000000000 e0 48\n"
    "2500000000 1e =71\n"
    "checksum f83c5aabac46f00a\n";

// The value 4321000 stands beside the day because it is not the one the public rule gives for
// 2026-12-25, which is 5490605. A reader could not work it out from the day, so the file needs
// version 3.
constexpr std::string_view kDocumentedChallengeFile =
    "intercept-shield-replay 3\n"
    "time-of-day 3420050\n"
    "challenge 2026-12-25 4321000\n"
    "end 7500000000 closed\n"
    "screen 0123456789abcdef\n"
    "state fedcba9876543210\n"
    "sound 89abcdef01234567\n"
    "events 3\n"
    "1000000000 39 b9\n"
    "1000000000 e0 48\n"
    "2500000000 1e =71\n"
    "checksum fb9154bf3a00a5aa\n";
// Only the day is written. The reader has to work out the value 5490605 from it, so this text fits
// version 2.
constexpr std::string_view kDocumentedPracticeFile =
    "intercept-shield-replay 2\n"
    "time-of-day 3420050\n"
    "challenge 2026-12-25\n"
    "end 7500000000 closed\n"
    "screen 0123456789abcdef\n"
    "state fedcba9876543210\n"
    "sound 89abcdef01234567\n"
    "events 3\n"
    "1000000000 39 b9\n"
    "1000000000 e0 48\n"
    "2500000000 1e =71\n"
    "checksum f3977bcda5ae7d47\n";

// The run that the texts above spell out, as a version 2 file without a challenge. Tests that need
// another version change a copy: they reset toneHash for version 1 or set start.challenge for the
// other two.
Replay documentedReplay() {
  Replay replay;
  replay.toneHash = 0x89abcdef01234567;
  replay.start.startHundredths = 3'420'050;
  replay.endNs = 7'500'000'000;
  replay.end = EndKind::closed;
  replay.screenHash = 0x0123456789abcdef;
  replay.stateHash = 0xfedcba9876543210;
  // Two events share the instant 1000000000 and must stay separate and in this order, as each has
  // its own line in the file. The character 'q' is 0x71, hence "=71" after the byte 1e.
  replay.keys = {{1'000'000'000, {0x39, 0xb9}},
                 {1'000'000'000, {0xe0, 0x48}},
                 {2'500'000'000, {0x1e}, std::uint8_t{'q'}}};
  return replay;
}

// The body after the magic line, sealed with its own correct checksum: what is left to catch
// is the field at fault.
std::string sealed(const std::string& body, int version = 2) {
  std::string text = "intercept-shield-replay " + std::to_string(version) + "\n" + body;
  // The hash runs over the magic line and the body, including the last newline, but not over the
  // checksum line that follows.
  const auto hash =
      fnv1a64(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  // Sixteen hex digits and the closing NUL.
  char digits[17];
  // Zeros pad the hash to 16 digits. A checksum such as 0a92f827d3463f5c would otherwise lose its
  // first digit and be refused for its form, hiding the fault under test.
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return text + "checksum " + digits + "\n";
}

// Gives the parser's message, or "(accepted)" when the text parses, so that one string comparison
// serves both outcomes. The message is copied out because the variant holding it ends with this
// call.
std::string errorOf(std::string_view text) {
  const auto parsed = parseReplay(text);
  const auto* error = std::get_if<ReplayError>(&parsed);
  return error ? error->message : std::string("(accepted)");
}

constexpr std::string_view kHeader =
    "time-of-day 0\nend 5000 until\nscreen 0000000000000000\nstate 0000000000000000\n"
    "sound 0000000000000000\n";

// Checks both directions against fixed text. A round trip alone would miss a change made alike in
// the writer and the reader, which would leave files already written unreadable.
TEST(ReplayFile, WritesAndReadsTheDocumentedTextOfEachVersion) {
  Replay withoutSound = documentedReplay();
  withoutSound.toneHash.reset();
  const ChallengeDay christmas = std::chrono::year(2026) / 12 / 25;
  Replay challenge = documentedReplay();
  challenge.start.challenge = Challenge{christmas, 4'321'000};
  Replay practice = documentedReplay();
  // This value equals the public rule's for the day, so the writer must drop it and choose version
  // 2, and the reader must restore it for the comparison to hold.
  practice.start.challenge = Challenge{christmas, 5'490'605};  // docs/challenge.md's table
  const std::pair<std::string_view, Replay> table[] = {
      {kDocumentedFile, documentedReplay()},
      {kDocumentedVersion1File, withoutSound},
      {kDocumentedChallengeFile, challenge},
      {kDocumentedPracticeFile, practice},
  };
  for (const auto& [text, replay] : table) {
    EXPECT_EQ(formatReplay(replay), text);
    const auto parsed = parseReplay(text);
    // The message is only evaluated when the assertion fails, and then the variant does hold an
    // error; otherwise std::get would throw.
    ASSERT_TRUE(std::holds_alternative<Replay>(parsed)) << std::get<ReplayError>(parsed).message;
    EXPECT_EQ(std::get<Replay>(parsed), replay);
  }
}

// Takes the time of day at its last hundredth and the run's length at kMaxRunNs, with no key
// events, so the upper limits themselves must be accepted.
TEST(ReplayFile, RoundTripsEveryWayToEndAndAnEmptyRun) {
  for (const EndKind end : {EndKind::exit, EndKind::closed, EndKind::until}) {
    Replay replay;
    replay.end = end;
    replay.start.startHundredths = services::kHundredthsPerDay - 1;
    replay.endNs = kMaxRunNs;
    const auto parsed = parseReplay(formatReplay(replay));
    ASSERT_TRUE(std::holds_alternative<Replay>(parsed)) << endKindName(end);
    EXPECT_EQ(std::get<Replay>(parsed), replay);
  }
}

// Some flips leave a text that looks harmless: bit 5 turns the checksum's 'a' (0x61) into 'A'
// (0x41), the same hex digit. The reader must therefore take lower case only, or this test fails.
TEST(ReplayFile, EveryCutAndEveryFlippedBitIsRefused) {
  for (const std::string_view file :
       {kDocumentedFile, kDocumentedVersion1File, kDocumentedChallengeFile}) {
    // The last length tried is one less than the whole, which drops just the final newline; even
    // that counts as a cut.
    for (std::size_t length = 0; length < file.size(); ++length) {
      EXPECT_NE(errorOf(file.substr(0, length)), "(accepted)") << "cut at " << length;
    }
    for (std::size_t i = 0; i < file.size(); ++i) {
      for (int bit = 0; bit < 8; ++bit) {
        std::string damaged(file);
        damaged[i] = static_cast<char>(damaged[i] ^ (1 << bit));
        EXPECT_NE(errorOf(damaged), "(accepted)") << "byte " << i << " bit " << bit;
      }
    }
  }
}

// These texts mostly have no checksum at all, so the expected messages also fix the order of the
// checks: the magic word first, then the version, then whether the file is complete. A file of a
// later version is thus named as such and not called damaged.
TEST(ReplayFile, ForeignFilesAndOtherVersionsAreNamedAsSuch) {
  const std::pair<std::string, std::string> table[] = {
      {"", "not a replay file"},
      {"\x89PNG\r\n\x1a\n", "not a replay file"},
      {"intercept-shield-replay\n", "not a replay file"},
      {"intercept-shield-replays 1\n", "not a replay file"},
      {"intercept-shield-replay 4\ntime-of-day 0\n", "version '4'"},
      {"intercept-shield-replay 0\ntime-of-day 0\n", "version '0'"},
      {"intercept-shield-replay 01\n", "version '01'"},
      {"intercept-shield-replay 1\n", "cut short"},
      {"intercept-shield-replay 2\n", "cut short"},
      {"intercept-shield-replay 1\r\ntime-of-day 0\r\n", "version '1\\r'"},
      // A terminal's commands in the file: shown, not obeyed.
      {"intercept-shield-replay \x1b[2J\x1b]0;owned\x07\n", "version '\\x1b[2J\\x1b]0;owned\\x07'"},
      {std::string(kDocumentedFile.substr(0, kDocumentedFile.size() - 1)), "cut short"},
  };
  for (const auto& [text, fragment] : table) {
    EXPECT_NE(errorOf(text).find(fragment), std::string::npos) << text << ": " << errorOf(text);
    const std::string message = errorOf(text);
    // No control character may reach the message, whatever the file holds. Without the cast, a
    // byte from 0x80 up would be negative where char is signed and would count as one.
    EXPECT_TRUE(std::none_of(message.begin(), message.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20;
    })) << message;
  }
}

// Many bodies stop right after the faulty line, so the fault must be reported before the missing
// rest. For example, 8640000 hundredths is exactly 24 hours, one past the last valid time of day,
// and no end line follows it.
TEST(ReplayFile, MalformedFieldsAreRefusedWithTheirLine) {
  const std::string header(kHeader);
  const std::pair<std::string, std::string> table[] = {
      // Times going back, or past the end.
      {header + "events 2\n20 39\n10 b9\n", "line 9: time goes back"},
      {header + "events 1\n5001 39\n", "line 8: a key event after the run's end"},
      // Counts that do not fit what the file holds, huge ones included.
      {header + "events 99999999999\n10 39\n", "says 99999999999 key events but holds 1"},
      {header + "events 999999999999999999999\n", "line 7: bad event count"},
      {header + "events 2\n10 39\n", "says 2 key events but holds 1"},
      {header + "events 0\n10 39\n", "says 0 key events but holds 1"},
      // Bytes.
      {header + "events 1\n10\n", "holds 1 to 8 bytes"},
      {header + "events 1\n10 =71\n", "holds 1 to 8 bytes"},
      {header + "events 1\n10 01 02 03 04 05 06 07 08 09\n", "holds 1 to 8 bytes"},
      {header + "events 1\n10 3B\n", "bad scan-code byte '3B'"},
      {header + "events 1\n10 zz\n", "bad scan-code byte 'zz'"},
      {header + "events 1\n10 139\n", "bad scan-code byte '139'"},
      {header + "events 1\n10 48 e0\n", "ends with a prefix byte"},
      {header + "events 1\n10 e1\n", "ends with a prefix byte"},
      {header + "events 1\n10 1e =7\n", "bad character '=7'"},
      {header + "events 1\n10  39\n", "bad scan-code byte ''"},
      {header + "events 1\n-10 39\n", "bad key event time '-10'"},
      {header + "events 1\n010 39\n", "bad key event time '010'"},
      // The header's fields, in order and in form.
      {"time-of-day 8640000\n", "line 2: bad time of day"},
      {"time-of-day 0\nend 5 quit\n", "unknown way to end 'quit'"},
      {"time-of-day 0\nend 31622400000000001 exit\n", "bad end time"},
      {"time-of-day 0\nend 5 exit\nstate 0000000000000000\n", "line 4: expected 'screen'"},
      {"time-of-day 0\nend 5 exit\nscreen 00000000000000000\n", "bad screen hash"},
      {"time-of-day 0\nend 5 exit\nscreen 0000000000000000\nstate 0\n", "bad state hash"},
      {"time-of-day 0\nend 5 exit\nscreen 0000000000000000\nstate 0000000000000000\nsound x\n",
       "bad sound hash"},
      {"time-of-day 0\nend 5 exit\nscreen 0000000000000000\nstate 0000000000000000\nevents 0\n",
       "line 6: expected 'sound'"},
      {"time-of-day 0\n", "ends before its 'end' line"},
      {"time-of-day 0\nchallenge 2026-12-25 0\n", "line 3: expected 'challenge' with 1 value"},
      {"time-of-day 0\nchallenge 2026-02-29\n", "line 3: bad challenge day '2026-02-29'"},
      {header, "ends before its 'events' line"},
      {header + "events 0 extra\n", "expected 'events' with 1 value(s)"},
  };
  for (const auto& [body, fragment] : table) {
    // Sealed as version 2, so a wrong checksum cannot be what refuses it.
    const std::string message = errorOf(sealed(body));
    EXPECT_NE(message.find(fragment), std::string::npos) << body << "\ngot: " << message;
  }
  // Equal times are allowed, as a press and its release may share an instant; only a time earlier
  // than the one before is refused.
  EXPECT_EQ(errorOf(sealed(header + "events 2\n10 39\n10 b9\n")), "(accepted)");
  // Version 3 gives a challenge's value beside its day, within a day.
  const std::pair<std::string, std::string> version3[] = {
      {"challenge 2026-12-25\n", "line 3: expected 'challenge' with 2 value(s)"},
      {"challenge 2026-12-25 8640000\n", "line 3: bad challenge time of day"},
      {"challenge 2026-12-25 0100\n", "line 3: bad challenge time of day"},
      {"challenge 2026-12-25 8639999\n", "(accepted)"},
      // What version 2 says has its one spelling there: no challenge, or the public rule's value.
      {"", "line 2: version 3 is for a challenge with a board's value"},
      {"challenge 2026-12-25 5490605\n",
       "line 3: version 3 is for a challenge with a board's value"},
  };
  // The accepted case needs no branch of its own, since errorOf returns "(accepted)" and the
  // search finds it like any other fragment.
  for (const auto& [line, fragment] : version3) {
    // The first 14 characters of the header are "time-of-day 0" and its newline. Cutting them off
    // lets the challenge line go between the time of day and the end line, where the format wants
    // it. If kHeader's first line changes length, this number must follow.
    const std::string message =
        errorOf(sealed("time-of-day 0\n" + line + header.substr(14) + "events 0\n", 3));
    EXPECT_NE(message.find(fragment), std::string::npos) << line << "got: " << message;
  }
  // The first version has no sound line, and takes none.
  constexpr std::string_view kVersion1Header =
      "time-of-day 0\nend 5000 until\nscreen 0000000000000000\nstate 0000000000000000\n";
  EXPECT_EQ(errorOf(sealed(std::string(kVersion1Header) + "events 0\n", 1)), "(accepted)");
  EXPECT_NE(errorOf(sealed(std::string(kVersion1Header) + "sound 0000000000000000\nevents 0\n", 1))
                .find("line 6: expected 'events'"),
            std::string::npos);
}

// Covers a failure to open and a failure to read, which must both come back as a ReplayError with
// the path in quotes and the system's reason.
TEST(ReplayFile, AFileThatCannotBeReadIsNamedWithTheReason) {
  struct Case {
    const char* path;
    const char* reason;
  };
  const Case cases[] = {
      {"/nonexistent/run.replay", "No such file or directory"},
      {CIS_SOURCE_DIR "/tests", "Is a directory"},  // opens, and fails at the first read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto read = readReplayFile(c.path);
    ASSERT_TRUE(std::holds_alternative<ReplayError>(read));
    const std::string& message = std::get<ReplayError>(read).message;
    EXPECT_NE(message.find("'" + std::string(c.path) + "'"), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
}

}  // namespace
