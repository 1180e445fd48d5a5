// The first game's key: two files that play the same first game name it alike, whatever else they
// hold; any difference in what that game took, or when, names another game.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <variant>

#include "host/common/challenge.h"
#include "host/headless/headless_replay.h"
#include "host/replay/replay_file.h"

namespace {

using namespace host::common;
using namespace host::replay;
using services::kNsPerMs;
using services::kNsPerSecond;

Replay stored(const std::string& name) {
  auto read = readReplayFile(std::string(CIS_SOURCE_DIR) + "/tests/replays/" + name);
  if (auto* error = std::get_if<ReplayError>(&read)) ADD_FAILURE() << error->message;
  return std::get<Replay>(std::move(read));
}

// The key of the file a variant is written as, read back as the board reads it.
std::string keyOf(const Replay& replay) {
  const auto parsed = parseReplay(formatReplay(replay));
  if (const auto* error = std::get_if<ReplayError>(&parsed)) {
    ADD_FAILURE() << error->message;
    return {};
  }
  return playReplay(std::get<Replay>(parsed)).firstGameKey;
}

KeyEvent& keyAt(Replay& replay, services::EmulatedNs atNs) {
  for (KeyEvent& key : replay.keys)
    if (key.atNs == atNs) return key;
  ADD_FAILURE() << "no key at " << atNs;
  return replay.keys.front();
}

void insertKey(Replay& replay, KeyEvent key) {
  auto at = replay.keys.begin();
  while (at != replay.keys.end() && at->atNs <= key.atNs)
    ++at;
  replay.keys.insert(at, std::move(key));
}

// After the first game's Q (22 s), a Y instead of the N, and a second game played a while.
void playAgainAfterTheFirstGame(Replay& r) {
  keyAt(r, 23 * kNsPerSecond).bytes = {0x15, 0x95};
  for (const double seconds : {24.0, 24.5, 30.0, 31.0}) {
    insertKey(r, {static_cast<services::EmulatedNs>(seconds * kNsPerSecond),
                  {static_cast<std::uint8_t>(seconds < 30 ? 0x39 : 0x3b),
                   static_cast<std::uint8_t>(seconds < 30 ? 0xb9 : 0xbb)}});
  }
  r.end = EndKind::until;
  r.endNs = 40 * kNsPerSecond;
}

struct Variant {
  const char* what;
  std::function<void(Replay&)> change;
};

// Changes to tests/replays/impacts_and_quit.replay (an open game: two title keys at 1 and 1.5 s,
// shots and moves from 5 s, Q at 22 s, N at 23 s), played as it is and as a challenge.
const Variant kSameGame[] = {
    {"its first title key 1 ms later", [](Replay& r) { keyAt(r, kNsPerSecond).atNs += kNsPerMs; }},
    {"a title key that types another character",
     [](Replay& r) {
       // Space's press and release apart, the press typing "x": the title wait drops what it
       // reads.
       keyAt(r, kNsPerSecond).bytes = {0x39};
       keyAt(r, kNsPerSecond).character = std::uint8_t{'x'};
       insertKey(r, {kNsPerSecond, {0xb9}});
     }},
    {"a character beside a shot's release",
     [](Replay& r) { keyAt(r, 5 * kNsPerSecond).character = std::uint8_t{'z'}; }},
    {"another answer to the question and a second game", playAgainAfterTheFirstGame},
    {"its end stated as a time limit later on",
     [](Replay& r) {
       r.end = EndKind::until;
       r.endNs += 5 * kNsPerSecond;
     }},
};
const Variant kOtherGame[] = {
    {"a shot 1 ms later", [](Replay& r) { keyAt(r, 5 * kNsPerSecond).atNs += kNsPerMs; }},
    {"a move of the cursor left out",
     [](Replay& r) {
       std::erase_if(r.keys, [](const KeyEvent& k) { return k.atNs == 7 * kNsPerSecond; });
     }},
    {"the quit key 0.5 s later",
     [](Replay& r) { keyAt(r, 22 * kNsPerSecond).atNs += 500 * kNsPerMs; }},
    {"the quit key read as Q (it quits all the same)",
     [](Replay& r) {
       keyAt(r, 22 * kNsPerSecond).bytes = {0x10};
       keyAt(r, 22 * kNsPerSecond).character = std::uint8_t{'Q'};
       insertKey(r, {22 * kNsPerSecond, {0x90}});
     }},
    {"a key read in play",
     [](Replay& r) {
       insertKey(r, {10 * kNsPerSecond, {0x2d, 0xad}});
     }},
    {"the pause for a second",
     [](Replay& r) {
       insertKey(r, {10 * kNsPerSecond, {0xe1, 0x1d, 0x45, 0xe1, 0x9d, 0xc5}});
       insertKey(r, {11 * kNsPerSecond, {0x39, 0xb9}});
     }},
};

TEST(FirstGameKey, TheSameFirstGameWhateverElseTheFileHolds) {
  const Replay open = stored("impacts_and_quit.replay");
  Replay challenge = open;
  challenge.start.challenge = Challenge{std::chrono::year(2026) / 12 / 25, 4'321'000};

  for (const Replay& base : {open, challenge}) {
    const std::string key = keyOf(base);
    ASSERT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    for (const auto& [what, change] : kSameGame) {
      Replay variant = base;
      change(variant);
      EXPECT_EQ(keyOf(variant), key) << what << (base.start.challenge ? " (challenge)" : " (open)");
    }
    for (const auto& [what, change] : kOtherGame) {
      Replay variant = base;
      change(variant);
      EXPECT_NE(keyOf(variant), key) << what << (base.start.challenge ? " (challenge)" : " (open)");
    }
  }
}

// The copies a player could make of a stored challenge's file: each still verifies, and each is
// the same game.
TEST(FirstGameKey, CopiesOfAStoredChallengeThatStillVerifyAreTheSameGame) {
  const Replay stored = ::stored("drawn_challenge.replay");
  ASSERT_TRUE(stored.start.challenge);
  const PlayedReplay original = playReplay(stored);
  ASSERT_TRUE(original.check.matches());
  ASSERT_TRUE(original.firstGameOver);
  const Variant copies[] = {
      // The clock at the program's start is never read in a challenge.
      {"another time-of-day line", [](Replay& r) { r.start.startHundredths = 123; }},
      {"a character on a key's release",
       [](Replay& r) { r.keys[2].character = std::uint8_t{'a'}; }},
      {"the first title key 1 ms later", [](Replay& r) { r.keys[0].atNs += kNsPerMs; }},
  };
  for (const auto& [what, change] : copies) {
    Replay copy = stored;
    change(copy);
    const auto parsed = parseReplay(formatReplay(copy));
    ASSERT_TRUE(std::holds_alternative<Replay>(parsed)) << what;
    const PlayedReplay played = playReplay(std::get<Replay>(parsed));
    EXPECT_TRUE(played.check.matches()) << what << ": " << played.check.verdict();
    EXPECT_EQ(played.firstGameKey, original.firstGameKey) << what;
  }
}

TEST(FirstGameKey, TheSeedOrTheChallengeNamesTheGame) {
  const Replay open = stored("impacts_and_quit.replay");
  const ChallengeDay christmas = std::chrono::year(2026) / 12 / 25;
  const auto as = [&open](std::function<void(Replay&)> change) {
    Replay variant = open;
    change(variant);
    return keyOf(variant);
  };
  const std::string key = keyOf(open);
  // The seed takes 16 bits of the time of day: a hundredth later reads the same seed here.
  EXPECT_EQ(as([](Replay& r) { r.start.startHundredths += 1; }), key);
  EXPECT_NE(as([](Replay& r) { r.start.startHundredths += 360'000; }), key) << "an hour later";

  const std::string challengeKey = as([&](Replay& r) {
    r.start.challenge = Challenge{christmas, 1};
  });
  EXPECT_NE(challengeKey, key);
  EXPECT_NE(as([&](Replay& r) {
              r.start.challenge = Challenge{christmas, 2};
            }),
            challengeKey)
      << "another value";
  EXPECT_NE(as([&](Replay& r) {
              r.start.challenge = Challenge{std::chrono::year(2026) / 12 / 26, 1};
            }),
            challengeKey)
      << "the same value on another day";
}

TEST(FirstGameKey, NoneBeforeAGameIsOver) {
  Replay cut = stored("impacts_and_quit.replay");
  std::erase_if(cut.keys, [](const KeyEvent& k) { return k.atNs > 10 * kNsPerSecond; });
  cut.end = EndKind::until;
  cut.endNs = 15 * kNsPerSecond;
  const PlayedReplay played = playReplay(cut);
  EXPECT_FALSE(played.firstGameOver);
  EXPECT_EQ(played.firstGameKey, "");
}

}  // namespace
