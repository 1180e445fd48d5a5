// A whole game left to itself: every missile reaches the ground until no people are left, with
// the explosions, the losses, the status lines and the game-over screen along the way.
#include <gtest/gtest.h>

#include <map>

#include "game/game_over.h"
#include "game_run.h"
#include "sound/cues.h"

namespace game::testing {
namespace {

struct StatusLineShot {
  float people = 0;
  float destroyed = 0;
  std::vector<std::uint8_t> pixels;
};

// No shot is fired; the play-again question is answered with n long after the game is over.
struct UnattendedGame {
  static constexpr EmulatedNs kAnswerNs = sec(85);  // some seconds after the game is lost
  std::vector<StatusLineShot> statusLines;
  std::vector<std::uint8_t> gameOverScreen;
  bool largestRingsSeen = false;
  bool wasAtLineEnd = false;
  GameRun run{KeyScript(titleSkipped()).press(kAnswerNs, "n"), sec(90),
              host::headless::kNoonHundredths,
              [this](const host::headless::Simulation& s) { watch(s); }};

  void watch(const host::headless::Simulation& s) {
    const services::Screen& screen = s.screen();
    const GameState& state = s.state();
    // A status line is done when the text position comes to row 25, column 75.
    const bool atLineEnd = screen.textRow() == 25 && screen.textColumn() == 75;
    if (atLineEnd && !wasAtLineEnd)
      statusLines.push_back({state.peopleLeft,
                             state.missilesDestroyed,
                             {screen.pixels().begin(), screen.pixels().end()}});
    wasAtLineEnd = atLineEnd;
    if (state.ringRadius == 15 && !largestRingsSeen) {
      const int x = static_cast<int>(std::nearbyint(state.missileX));
      const int y = static_cast<int>(std::nearbyint(state.missileY));
      largestRingsSeen = screen.pixel(x + 15, y) == 11 && screen.pixel(x + 16, y) == 14;
    }
    if (gameOverScreen.empty() && s.nowNs() >= kAnswerNs - ms(10))
      gameOverScreen.assign(screen.pixels().begin(), screen.pixels().end());
  }
};

const UnattendedGame& unattendedGame() {
  static const UnattendedGame game;
  return game;
}

TEST(WholeGame, EndsWhenNoPeopleAreLeftAndAnAnswerOfNEndsTheProgram) {
  const GameRun& run = unattendedGame().run;
  EXPECT_EQ(run.outcome.kind, host::common::EndKind::exit);
  EXPECT_EQ(run.outcome.exitCode, 0);
  EXPECT_GE(run.outcome.atNs, UnattendedGame::kAnswerNs);

  // Each impact costs 1 to 4 million, and the last leaves exactly 0.
  int impacts = 0;
  float people = 40;
  for (const Moment& m : run.trace) {
    if (m.state.peopleLeft == people || m.ns < kPlayingNs) continue;
    ++impacts;
    const float loss = people - m.state.peopleLeft;
    EXPECT_TRUE((loss >= 1 && loss <= 4) || m.state.peopleLeft == 0) << "loss " << loss;
    if (m.state.peopleLeft == 0) break;
    people = m.state.peopleLeft;
  }
  EXPECT_GE(impacts, 10);
  EXPECT_LE(impacts, 40);
  EXPECT_EQ(run.at(UnattendedGame::kAnswerNs - 1).state.peopleLeft, 0);
}

TEST(WholeGame, EveryImpactPlaysTheSweepThenFifteenTicksWhileRingsGrowToSixteen) {
  const UnattendedGame& game = unattendedGame();
  EXPECT_TRUE(game.largestRingsSeen);
  // After the alarm's 210 notes the first sound is the first impact.
  const auto& tones = game.run.tones();
  ASSERT_GT(tones.size(), 210u + 28 + 15 * 5);
  std::vector<int> heard;
  for (std::size_t i = 210; i < 210 + 28 + 15 * 5; ++i)
    heard.push_back(tones[i].segment.frequencyHz);
  std::vector<int> expected = {3136, 2794, 2637, 2350, 2093, 3951, 3520, 784, 699, 659,
                               587,  523,  988,  880,  392,  349,  330,  294, 262, 494,
                               440,  196,  175,  165,  147,  131,  247,  220};
  for (int ring = 0; ring < 15; ++ring)
    for (int hz : {196, 175, 165, 147, 131})
      expected.push_back(hz);
  EXPECT_EQ(heard, expected);
  // The radius counter stops one past the last ring.
  const Moment* after =
      game.run.first(kPlayingNs, [](const Moment& m) { return m.state.ringRadius == 16; });
  EXPECT_NE(after, nullptr);
}

TEST(Missile, FallsByItsSpeedFromItsPlaceUntilTheGroundAndOnlyItsLatestCircleShows) {
  const GameRun& run = unattendedGame().run;
  // The first missile, from the first pass of the main loop, before its first step, to its
  // explosion.
  const Moment* firstPass = run.first(0, [](const Moment& m) { return m.state.stepCount == 1; });
  ASSERT_NE(firstPass, nullptr);
  const GameState placed = firstPass->state;
  EXPECT_GE(placed.missileX, 20);
  EXPECT_LT(placed.missileX, 620);
  EXPECT_GE(placed.missileY, 30);
  EXPECT_LT(placed.missileY, 100);
  EXPECT_TRUE(placed.missileSpeed >= 3 && placed.missileSpeed <= 7 &&
              placed.missileSpeed == std::floor(placed.missileSpeed));
  float y = placed.missileY;
  for (const Moment& m : run.trace) {
    if (m.ns < firstPass->ns || m.state.missileY == y) continue;
    if (m.state.missileX != placed.missileX) break;  // the next missile
    EXPECT_LT(y, 238) << "a missile on the ground falls no further";
    EXPECT_EQ(m.state.missileY, y + placed.missileSpeed);
    y = m.state.missileY;
  }
  EXPECT_GE(y, 238);
  EXPECT_LT(y, 238 + placed.missileSpeed);
}

TEST(Missile, TheSkyShowsOneCircleOfRadiusFiveAtTheMissile) {
  GameRun run(titleSkipped(), sec(5));
  const GameState& s = run.state();
  services::NullHost host;
  services::EmulatedClock clock(host);
  services::Screen expected(clock);
  expected.setGraphicsMode();
  expected.drawCircle({s.missileX, s.missileY}, 5, 9);
  for (int y = 21; y <= 257; ++y)
    for (int x = 1; x <= 638; ++x)
      ASSERT_EQ(run.screen().pixel(x, y) == 9, expected.pixel(x, y) == 9) << x << ", " << y;
}

// Row 25 as the status line writes it for a count of people and of missiles destroyed.
std::string expectedStatusLine(int people, int destroyed) {
  std::string left =
      std::string(9, ' ') + "PEOPLE LEFT IN U.S. = " + std::to_string(people) + " MILLION";
  left.resize(44, ' ');
  return left + "MISSILES DESTROYED = " + std::to_string(destroyed) + " " + std::string(7, ' ');
}

TEST(StatusLine, ShowsBothCountsInTheirColumnsForEveryCountOfPeople) {
  const auto& lines = unattendedGame().statusLines;
  ASSERT_GE(lines.size(), 11u);
  EXPECT_EQ(lines.front().people, 40);
  EXPECT_EQ(lines.back().people, 0);
  bool oneDigitSeen = false;
  for (const StatusLineShot& line : lines) {
    const int people = static_cast<int>(line.people);
    oneDigitSeen |= people > 0 && people < 10;
    EXPECT_TRUE(showsText(line.pixels, 25, 1, expectedStatusLine(people, 0)))
        << people << " people";
  }
  EXPECT_TRUE(oneDigitSeen);
}

TEST(StatusLine, TheFirstAndTheLastLineReadCellForCell) {
  // Written out whole, as the player reads them: the counts' fields at columns 10 and 45.
  struct Case {
    float people;
    std::string_view row;
  };
  const Case cases[] = {
      {40, "         PEOPLE LEFT IN U.S. = 40 MILLION   MISSILES DESTROYED = 0        "},
      {0, "         PEOPLE LEFT IN U.S. = 0 MILLION    MISSILES DESTROYED = 0        "},
  };
  const auto& lines = unattendedGame().statusLines;
  ASSERT_FALSE(lines.empty());
  for (const Case& c : cases) {
    const StatusLineShot& shot = c.people == 0 ? lines.back() : lines.front();
    ASSERT_EQ(shot.people, c.people);
    EXPECT_TRUE(showsText(shot.pixels, 25, 1, c.row)) << c.people << " people";
  }
}

TEST(GameOver, ShowsTheNoticeAndTheQuestionBesideTheCountOfMissiles) {
  const std::vector<std::uint8_t>& screen = unattendedGame().gameOverScreen;
  for (const NoticeLine& line : kGameOverNotice)
    EXPECT_TRUE(showsText(screen, line.row, line.column, line.text)) << line.text;
  EXPECT_TRUE(showsText(screen, 25, 43, "  MISSILES DESTROYED = 0        "));
  // Clearing the sky left the horizon below it alone.
  for (int x = 1; x <= 638; ++x)
    ASSERT_EQ(screen[static_cast<std::size_t>(259 * services::kScreenWidth + x)], 5) << x;
  // The sky holds the notice alone: the missile and the cursor are gone.
  EXPECT_EQ(0, [&] {
    int marks = 0;
    for (int y = 21; y <= 257; ++y)
      for (int x = 1; x <= 638; ++x) {
        const int a = screen[static_cast<std::size_t>(y * services::kScreenWidth + x)];
        marks += a != 0 && a != 15;
      }
    return marks;
  }());
}

}  // namespace
}  // namespace game::testing
