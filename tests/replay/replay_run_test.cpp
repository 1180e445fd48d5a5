// Recorded runs run again: a window key's own character, and the runner's --record, --replay
// and --verify as a user meets them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/headless/headless_replay.h"
#include "host/headless/key_script.h"
#include "host/headless/simulation.h"
#include "host/replay/replay_file.h"
#include "services/machine_host.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace host::headless;
using namespace host::common;
using namespace host::replay;
namespace fs = std::filesystem;

// A window host gives each key-down the character of the player's own layout: on a German
// keyboard the key where a US one has Z types y, and that y must answer the replay question.
TEST(RunReplay, AWindowKeysOwnCharacterReachesTheGame) {
  constexpr std::uint8_t kZScan = 0x2C, kQScan = 0x10;
  constexpr services::EmulatedNs kQuitNs = 5 * services::kNsPerSecond;
  constexpr services::EmulatedNs kAnswerNs = 9 * services::kNsPerSecond;
  const auto runWith = [&](std::optional<std::uint8_t> character) {
    SimulationOptions options;
    options.keys = {{services::kNsPerSecond, {0x39, 0xb9}},
                    {services::kNsPerSecond * 3 / 2, {0x39, 0xb9}},
                    {kQuitNs, {kQScan, 0x90}},
                    {kAnswerNs, {kZScan}, character},
                    {kAnswerNs, {kZScan | 0x80}}};
    options.untilNs = 20 * services::kNsPerSecond;
    Simulation simulation(options);
    return simulation.run().kind;
  };
  EXPECT_EQ(runWith(std::uint8_t{'y'}), EndKind::until) << "y plays again";
  EXPECT_EQ(runWith(std::nullopt), EndKind::exit) << "the US layout's z ends the program";
}

// Where the first game's missile appears and how it falls, which the game's seed decides.
std::array<float, 4> firstMissile(const game::GameState& s) {
  return {s.missileX, s.missileY, s.missileSpeed, s.stepsPerKeyCheck};
}

// Players who start the program at different times of day and pass the titles at different
// instants meet the same first missile in the day's challenge, and different ones otherwise.
TEST(Challenge, EveryPlayerOfTheDayMeetsTheSameFirstMissile) {
  struct Player {
    std::uint32_t startHundredths;
    const char* titles;              // the two presses that pass the title and the author's line
    services::EmulatedNs playingNs;  // half a second into the alarm before play
  };
  const Player players[] = {
      {kNoonHundredths, "1:space 1.5:space", 2 * services::kNsPerSecond},
      {23 * 360'000 + 59 * 6'000 + 5'950, "2.37:space 4.01:space", 4'510'000'000},
      {0, "0.5:space 9.99:space", 10'490'000'000},
  };
  const auto missileOf = [](const Player& player, std::optional<ChallengeDay> challenge) {
    SimulationOptions options;
    options.start.startHundredths = player.startHundredths;
    options.keys = std::get<std::vector<KeyEvent>>(parseKeyScript(player.titles));
    options.untilNs = player.playingNs;
    if (challenge) options.start.challenge = host::common::practiceChallenge(*challenge);
    Simulation simulation(options);
    simulation.run();
    return firstMissile(simulation.state());
  };
  const ChallengeDay christmas = std::chrono::year(2026) / 12 / 25;
  const auto met = missileOf(players[0], christmas);
  EXPECT_NE(met[0], 0.0f) << "a missile is on its way";
  for (const Player& player : players) {
    EXPECT_EQ(missileOf(player, christmas), met) << player.titles;
  }
  EXPECT_NE(missileOf(players[0], std::chrono::year(2026) / 12 / 26), met) << "the next day";
  // An ordinary game seeds from the clock as it stands, so these players meet different ones.
  EXPECT_NE(missileOf(players[1], std::nullopt), missileOf(players[2], std::nullopt));
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Finished {
  int status = -1;
  std::string out;
  std::string err;
};

class ReplayRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(runner_)) << "build intercept-shield-sim first: " << runner_;
  }

  // Arguments are plain words here (no quotes needed); files are named inside the test's folder.
  Finished run(const std::string& arguments) const {
    const std::string command = "cd '" + dir_.string() + "' && '" + runner_.string() + "' " +
                                arguments + " >stdout 2>stderr";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir_ / "stdout"), slurp(dir_ / "stderr")};
  }
  std::string file(const std::string& name) const { return slurp(dir_ / name); }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }

  test_support::TempFolder folder_{"cis-replay"};
  fs::path dir_ = folder_.path();
  fs::path runner_ = fs::path(CIS_BINARY_DIR) / "intercept-shield-sim";
};

TEST_F(ReplayRunnerTest, ARecordedRunReplaysToTheSameEndScreenAndState) {
  struct Case {
    const char* what;
    const char* run;
    const char* end;
  };
  const Case cases[] = {
      {"shots, a move and a quit",
       "--keys '1:space 1.5:space 5:f1 5.2:left 6:f1 8:q 9:n' --until 60", " exit\n"},
      // The keys past the limit never reached the game, so the recording leaves them out.
      {"stopped by the limit mid-shot",
       "--time 23:59:59.99 --keys '1:space 1.5:space 5:f1 7:q' --until 5.1", " until\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(run(std::string(c.run) + " --record run.replay --state recorded.json --screen "
                                       "recorded.png")
                  .status,
              0)
        << c.what;
    const std::string replay = file("run.replay");
    EXPECT_NE(replay.find(c.end), std::string::npos) << c.what << "\n" << replay;
    EXPECT_EQ(replay.find("7000000000 "), std::string::npos) << c.what;

    const Finished verified =
        run("--replay run.replay --verify --state replayed.json --screen replayed.png");
    EXPECT_EQ(verified.status, 0) << c.what << verified.err;
    EXPECT_EQ(verified.out, "replay matches\n") << c.what;
    EXPECT_EQ(file("replayed.json"), file("recorded.json")) << c.what;
    EXPECT_EQ(file("replayed.png"), file("recorded.png")) << c.what;
  }
}

// The same file with one of its facts changed, and sealed again.
std::string tampered(const std::string& text, const std::function<void(Replay&)>& change) {
  Replay replay = std::get<Replay>(parseReplay(text));
  change(replay);
  return formatReplay(replay);
}

TEST_F(ReplayRunnerTest, VerifySaysWhichPartDiffers) {
  ASSERT_EQ(run("--keys '1:space 1.5:space 5:f1 5.5:q 9:n' --until 20 --record good.replay").status,
            0);
  const std::string good = file("good.replay");
  const std::pair<std::function<void(Replay&)>, std::string> table[] = {
      {[](Replay& r) { r.stateHash ^= 1; }, "replay differs: the final state\n"},
      {[](Replay& r) { r.screenHash ^= 1; }, "replay differs: the final screen\n"},
      {[](Replay& r) { r.screenHash ^= 1, r.stateHash ^= 1; },
       "replay differs: the final screen, the final state\n"},
      {[](Replay& r) { *r.toneHash ^= 1; }, "replay differs: the sound\n"},
      // A file of the first version holds no sound to compare.
      {[](Replay& r) { r.toneHash.reset(); },
       "replay matches (sound not checked: a version 1 replay holds no fingerprint of it)\n"},
      {[](Replay& r) { r.toneHash.reset(), r.stateHash ^= 1; },
       "replay differs: the final state (sound not checked: a version 1 replay holds no "
       "fingerprint of it)\n"},
  };
  for (const auto& [change, message] : table) {
    write("bad.replay", tampered(good, change));
    const Finished finished = run("--replay bad.replay --verify");
    EXPECT_EQ(finished.status, message.starts_with("replay matches") ? 0 : 1) << message;
    EXPECT_EQ(finished.out, message);
  }
  // A run said to last longer than it did: the program ends before the recorded end.
  write("bad.replay", tampered(good, [](Replay& r) { r.endNs += services::kNsPerMs; }));
  const Finished longer = run("--replay bad.replay --verify");
  EXPECT_EQ(longer.status, 1);
  EXPECT_NE(longer.out.find("the end"), std::string::npos) << longer.out;
}

TEST_F(ReplayRunnerTest, AChallengeIsRecordedWithItsDayAndReplaysAsOne) {
  ASSERT_EQ(run("--challenge 2026-12-25 --time 06:00:00.00 --keys '1:space 2:space 3:f1 5:q 6:n' "
                "--until 20 --record day.replay --state recorded.json")
                .status,
            0);
  const std::string recorded = file("day.replay");
  EXPECT_NE(recorded.find("\nchallenge 2026-12-25\n"), std::string::npos) << recorded;
  Finished verified = run("--replay day.replay --verify --state replayed.json");
  EXPECT_EQ(verified.out, "replay matches\n") << verified.err;
  EXPECT_EQ(file("replayed.json"), file("recorded.json"));

  // Played as another day's challenge, or as no challenge, it meets other missiles.
  const std::pair<std::function<void(Replay&)>, const char*> others[] = {
      {[](Replay& r) { r.start.challenge = practiceChallenge(std::chrono::year(2026) / 12 / 26); },
       "another day"},
      {[](Replay& r) { r.start.challenge.reset(); }, "no challenge"},
  };
  for (const auto& [change, what] : others) {
    write("other.replay", tampered(recorded, change));
    verified = run("--replay other.replay --verify");
    EXPECT_EQ(verified.status, 1) << what;
    EXPECT_NE(verified.out.find("the final state"), std::string::npos) << what << verified.out;
  }
}

// A board's value for the day: the seed reads it, the replay keeps it and plays as it; the public
// rule's value given as one plays the practice game itself.
TEST_F(ReplayRunnerTest, AChallengeGivenItsValueIsPlayedRecordedAndReplayedWithIt) {
  const std::string keys = "--keys '1:space 2:space 3:f1 5:q 6:n' --until 20";
  ASSERT_EQ(run("--challenge 2026-12-25 --time 06:00:00.00 " + keys +
                " --record practice.replay --state practice.json")
                .status,
            0);
  ASSERT_EQ(run("--challenge 2026-12-25 --challenge-time 5490605 " + keys +
                " --record rule.replay --state rule.json")
                .status,
            0);
  EXPECT_EQ(file("rule.json"), file("practice.json"));
  EXPECT_NE(file("rule.replay").find("intercept-shield-replay 2\n"), std::string::npos);

  ASSERT_EQ(run("--challenge 2026-12-25 --challenge-time 4321000 --time 06:00:00.00 " + keys +
                " --record drawn.replay --state drawn.json")
                .status,
            0);
  const std::string drawn = file("drawn.replay");
  EXPECT_TRUE(drawn.starts_with("intercept-shield-replay 3\n")) << drawn;
  EXPECT_NE(drawn.find("\nchallenge 2026-12-25 4321000\n"), std::string::npos) << drawn;
  EXPECT_NE(file("drawn.json"), file("practice.json")) << "other missiles";
  // Another time of day at the program's start meets the same missiles as the first.
  ASSERT_EQ(run("--challenge 2026-12-25 --challenge-time 4321000 --time 23:59:59.99 " + keys +
                " --state late.json")
                .status,
            0);
  EXPECT_EQ(file("late.json"), file("drawn.json"));
  const Finished verified = run("--replay drawn.replay --verify --state replayed.json");
  EXPECT_EQ(verified.out, "replay matches\n") << verified.err;
  EXPECT_EQ(file("replayed.json"), file("drawn.json"));
}

TEST_F(ReplayRunnerTest, AnUnreadableReplayOrAClashingOptionExitsWithTwoAndWritesNothing) {
  write("damaged.replay", "intercept-shield-replay 1\ntime-of-day 0\n");
  write("foreign.replay", "\x89PNG\r\n");
  const std::pair<std::string, std::string> table[] = {
      {"--replay damaged.replay --verify --state s.json", "damaged.replay: damaged replay"},
      {"--replay foreign.replay --state s.json", "foreign.replay: not a replay file"},
      {"--replay missing.replay --state s.json", "cannot read 'missing.replay'"},
      {"--replay foreign.replay --keys 1:a", "'--keys' cannot go with '--replay'"},
      {"--replay foreign.replay --until 3", "'--until' cannot go with '--replay'"},
      {"--replay foreign.replay --challenge today", "'--challenge' cannot go with '--replay'"},
      {"--challenge 2026-02-29 --state s.json", "bad challenge day '2026-02-29'"},
      {"--challenge tomorrow --state s.json", "bad challenge day 'tomorrow'"},
      {"--challenge-time 5 --state s.json", "'--challenge-time' needs '--challenge DAY'"},
      {"--challenge 2026-12-25 --challenge-time 8640000 --state s.json",
       "bad --challenge-time '8640000' (want hundredths of a second since midnight"},
      {"--challenge 2026-12-25 --challenge-time -1 --state s.json", "bad --challenge-time '-1'"},
      {"--challenge 2026-12-25 --challenge-time 12:00 --state s.json",
       "bad --challenge-time '12:00'"},
      {"--replay foreign.replay --challenge-time 5", "'--challenge-time' needs '--challenge DAY'"},
      // Past the longest run a replay file holds: refused before the run, with nothing written.
      {"--keys '1:space 1.5:space 5:q 6:n' --until 31622400.000000001 --record s.json",
       "bad --until '31622400.000000001': the longest run is 31622400 s (366 days)"},
      {"--keys '9223372035:a' --until 5 --record s.json",
       "key script: time '9223372035' in '9223372035:a' lies past the longest run"},
      {"--verify --until 1", "'--verify' needs '--replay FILE'"},
      {"--record", "'--record' needs a value"},
  };
  for (const auto& [arguments, message] : table) {
    const Finished finished = run(arguments);
    EXPECT_EQ(finished.status, 2) << arguments;
    EXPECT_NE(finished.err.find(message), std::string::npos) << arguments << ": " << finished.err;
    EXPECT_FALSE(fs::exists(dir_ / "s.json")) << arguments;
  }
}

}  // namespace
