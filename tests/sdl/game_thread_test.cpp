#include "host/sdl/game_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "host/headless/headless_replay.h"
#include "host/headless/simulation.h"
#include "host/replay/replay_file.h"

namespace host::sdl {
namespace {

using namespace host::common;
using replay::Replay;

using namespace std::chrono_literals;

// The game thread of the window, its pace clock a day ahead so that it never sleeps while it
// plays a replay, until its game ends or `patience` runs out (then it is stopped, as a closed
// window stops it). A wait for the player's key ends at the pace clock's now, as in the window:
// from there the game keeps the wall clock's pace.
class FastGame {
 public:
  explicit FastGame(GameThread::Run run)
      : game_(mailbox_, GameThread::Events{{}, [this] { ended_.set_value(); }}, pace_, 16ms,
              std::move(run)) {}

  void start() { game_.start(); }
  void strike(const std::vector<std::uint8_t>& bytes, std::optional<std::uint8_t> character) {
    KeyBytes key;
    std::copy(bytes.begin(), bytes.end(), key.bytes.begin());
    key.count = bytes.size();
    key.character = character;
    game_.keyStruck(key);
  }
  const GameThread& finish(std::chrono::milliseconds patience) {
    if (ended_.get_future().wait_for(patience) != std::future_status::ready) game_.stop();
    game_.stop();
    return game_;
  }

 private:
  FrameMailbox mailbox_;
  PaceClock pace_{PaceClock::Clock::now() - 24h};
  std::promise<void> ended_;
  GameThread game_;
};

Replay readReplay(const std::string& name) {
  auto read = replay::readReplayFile(std::string(CIS_SOURCE_DIR) + "/tests/replays/" + name);
  EXPECT_TRUE(std::holds_alternative<Replay>(read)) << name;
  return std::get<Replay>(read);
}

// A run cut at 7 s by the runner's time limit, as a closed window would cut it.
Replay cutRun() {
  const Replay whole = readReplay("play_again.replay");
  headless::SimulationOptions options = replay::simulationOptionsOf(whole);
  options.untilNs = 7 * services::kNsPerSecond;
  headless::Simulation simulation(options);
  const common::RunEnd outcome = simulation.run();
  return replay::headlessReplay(options, simulation, outcome);
}

TEST(GameThread, PlaysAReplayAsTheRunnerDoesAndRecordsItAgainUnchanged) {
  struct Case {
    const char* name;
    Replay replay;
    EndKind recordedEnd;  // a replay's own end, or the host's stop where it was cut
  };
  const Case cases[] = {{"shots and quit", readReplay("shots_and_quit.replay"), EndKind::exit},
                        {"impacts and quit", readReplay("impacts_and_quit.replay"), EndKind::exit},
                        {"cut at 7 s", cutRun(), EndKind::closed}};
  for (const Case& c : cases) {
    FastGame game({c.replay.start, c.replay, true});
    game.start();
    game.strike({0x10, 0x90}, 'q');  // the player's keys play no part in a replay
    const GameThread& finished = game.finish(120s);
    ASSERT_TRUE(finished.recording().has_value()) << c.name;
    const Replay& again = *finished.recording();
    EXPECT_EQ(finished.end().exitCode, 0) << c.name;
    EXPECT_EQ(again.keys, c.replay.keys) << c.name;
    EXPECT_EQ(again.endNs, c.replay.endNs) << c.name;
    EXPECT_EQ(again.end, c.recordedEnd) << c.name;
    EXPECT_EQ(again.screenHash, c.replay.screenHash) << c.name;
    EXPECT_EQ(again.stateHash, c.replay.stateHash) << c.name;
    // The window heard what the runner heard (a file of the first version holds no sound).
    if (c.replay.toneHash) {
      EXPECT_EQ(again.toneHash, c.replay.toneHash) << c.name;
    }
  }
}

// A run of the day's challenge, as the window plays one.
TEST(GameThread, KeysStruckWhileItRunsAreRecordedSoThatTheRunnerReplaysTheRun) {
  const common::Challenge christmas = common::practiceChallenge(std::chrono::year(2026) / 12 / 25);
  FastGame game({{headless::kNoonHundredths, christmas}, std::nullopt, true});
  game.start();
  // Space twice past the title, a shot, two moves, q, and No: each press and release its own
  // event, struck while the game runs at full speed.
  const std::vector<std::pair<std::vector<std::uint8_t>, std::optional<std::uint8_t>>> strikes = {
      {{0x39}, ' '},      {{0xB9}, {}},  {{0x39}, ' '}, {{0xB9}, {}},  {{0x3B}, {}},
      {{0xBB}, {}},       {{0x4B}, {}},  {{0xCB}, {}},  {{0x10}, 'q'}, {{0x90}, {}},
      {{0xE0, 0x48}, {}}, {{0x31}, 'n'}, {{0xB1}, {}}};
  for (const auto& [bytes, character] : strikes) {
    std::this_thread::sleep_for(300us);
    game.strike(bytes, character);
    game.strike({}, std::nullopt);  // a key the PC keyboard lacks sends nothing, and is not kept
  }
  // The game's own pace from the first title on: about 3 s to the question.
  const GameThread& finished = game.finish(60s);
  ASSERT_TRUE(finished.recording().has_value());
  const Replay& recording = *finished.recording();

  // Every key taken before the program's end, in the order struck (the game may have ended
  // before the last ones: any key but Y answers its question), and a file the runner accepts.
  EXPECT_EQ(recording.end, EndKind::exit);
  EXPECT_EQ(recording.start.challenge, christmas);
  ASSERT_GE(recording.keys.size(), 4u);
  ASSERT_LE(recording.keys.size(), strikes.size());
  for (std::size_t i = 0; i < recording.keys.size(); ++i) {
    EXPECT_EQ(recording.keys[i].bytes, strikes[i].first) << i;
    EXPECT_EQ(recording.keys[i].character, strikes[i].second) << i;
  }
  const auto parsed = replay::parseReplay(replay::formatReplay(recording));
  ASSERT_TRUE(std::holds_alternative<Replay>(parsed));

  const replay::ReplayCheck check = replay::playReplay(recording).check;
  EXPECT_TRUE(check.matches()) << check.differences() << " (ended "
                               << common::endKindName(recording.end) << " at " << recording.endNs
                               << " ns)";
}

}  // namespace
}  // namespace host::sdl
