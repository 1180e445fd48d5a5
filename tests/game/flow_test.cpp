// The program's flow as keys drive it: the alarm, the title waits, quitting, the answer to the
// play-again question and the new game it starts.
#include <gtest/gtest.h>

#include "game_run.h"

namespace game::testing {
namespace {

using host::common::EndKind;

TEST(Alarm, SixScalesOf210JoinedNotesLasting1260Ticks) {
  GameRun run(titleSkipped(), sec(5));
  const auto& tones = run.tones();
  ASSERT_EQ(tones.size(), 210u);  // nothing else sounds before the first impact
  for (std::size_t i = 1; i < tones.size(); ++i)
    ASSERT_EQ(tones[i].startTick, tones[i - 1].startTick + tones[i - 1].segment.ticks) << i;
  EXPECT_EQ(tones.back().startTick + tones.back().segment.ticks - tones.front().startTick, 1260);
  const std::vector<int> up = {220, 247, 131, 147, 165, 175, 196};
  const std::vector<int> down = {3136, 2794, 2637, 2350, 2093, 3951, 3520};
  for (std::size_t round = 0; round < 3; ++round)
    for (std::size_t i = 0; i < 7; ++i) {
      EXPECT_EQ(tones[70 * round + i].segment.frequencyHz, up[i]);
      EXPECT_EQ(tones[70 * round + 35 + i].segment.frequencyHz, down[i]);
    }
  // The alarm starts once the title's second key has been taken.
  EXPECT_GT(services::tickStartNs(tones.front().startTick), sec(1.5));
}

// The number of missile steps (moves of a missile that has not been replaced) in [fromNs, toNs).
int missileStepsBetween(const GameRun& run, EmulatedNs fromNs, EmulatedNs toNs) {
  int steps = 0;
  for (std::size_t i = 1; i < run.trace.size(); ++i) {
    const GameState& before = run.trace[i - 1].state;
    const GameState& after = run.trace[i].state;
    steps += run.trace[i].ns >= fromNs && run.trace[i].ns < toNs &&
             after.missileX == before.missileX &&
             after.missileY == before.missileY + before.missileSpeed;
  }
  return steps;
}

// When the game-over screen began: the first moment the text position is at "GAME OVER".
EmulatedNs gameOverNs(const GameRun& run) {
  const Moment* shown = run.first(0, [](const Moment& m) { return m.textRow == 5; });
  return shown ? shown->ns : -1;
}

TEST(Quit, QEndsTheGameAfterOneToTwoPassesAndAWaitingXDelaysItByOnePass) {
  // Presses spread over more than one pass (two missile steps of about 69 ms at this time of day).
  int round = 0;
  for (EmulatedNs pressNs = sec(5.0); pressNs < sec(5.18); pressNs += ms(29)) {
    const char* quit = ++round % 2 ? "q" : "Q";
    GameRun alone(KeyScript(titleSkipped()).press(pressNs, quit), sec(7));
    GameRun afterX(KeyScript(titleSkipped()).press(pressNs, "x").press(pressNs, quit), sec(7));
    const int perPass = static_cast<int>(alone.state().stepsPerKeyCheck);
    ASSERT_NE(gameOverNs(alone), -1);
    ASSERT_NE(gameOverNs(afterX), -1);
    const int steps = missileStepsBetween(alone, pressNs, gameOverNs(alone));
    EXPECT_GE(steps, perPass) << "press at " << pressNs;
    EXPECT_LE(steps, 2 * perPass) << "press at " << pressNs;
    EXPECT_EQ(missileStepsBetween(afterX, pressNs, gameOverNs(afterX)), steps + perPass);
  }
}

TEST(Quit, OnlyAWholeQOrLowerQQuits) {
  GameRun run(KeyScript(titleSkipped()).press(sec(5), "w").press(sec(5.3), "f2"), sec(8));
  EXPECT_EQ(gameOverNs(run), -1);
  EXPECT_EQ(run.outcome.kind, EndKind::until);
}

TEST(Title, KeysThatEndTheTitleWaitsAreDiscarded) {
  KeyScript keys;
  keys.press(sec(1.0), "q").press(sec(1.5), "Q");
  GameRun run(keys, sec(8));
  EXPECT_EQ(gameOverNs(run), -1);
  EXPECT_EQ(run.outcome.kind, EndKind::until);
  // Before the traps are armed, F1 and the arrows end the waits like any other key.
  KeyScript trapKeys;
  trapKeys.press(sec(1.0), "f1").press(sec(1.5), "left");
  GameRun trapRun(trapKeys, sec(5));
  EXPECT_EQ(trapRun.state().cursorX, 320);
  EXPECT_EQ(trapRun.tones().size(), 210u) << "the alarm, and no shot";
}

TEST(PlayAgain, AnyAnswerButYEndsTheProgramWithCodeZero) {
  for (const char* answer : {"n", "N", "enter", "esc", "f2", "space"}) {
    GameRun run(KeyScript(titleSkipped()).press(sec(5), "q").press(sec(8), answer), sec(20));
    EXPECT_EQ(run.outcome.kind, EndKind::exit) << answer;
    EXPECT_EQ(run.outcome.exitCode, 0) << answer;
    EXPECT_GE(run.outcome.atNs, sec(8)) << answer;
    EXPECT_LT(run.outcome.atNs, sec(8.1)) << answer;
  }
}

TEST(PlayAgain, TheArrowsAndF1RunTheirHandlersOnTheGameOverScreenAndAnswerNothing) {
  KeyScript keys = titleSkipped();
  keys.press(sec(5), "q").press(sec(8), "left").press(sec(8.5), "f1");
  GameRun run(keys, sec(12));
  EXPECT_EQ(run.outcome.kind, EndKind::until);
  EXPECT_EQ(run.state().cursorX, 312);
  EXPECT_EQ(run.tones().size(), 210u + 28) << "the alarm and one shot's sweep";
}

// The screen, palette and state at the first pass of the main loop of the `game`-th game.
struct PlayStart {
  std::vector<std::uint8_t> pixels;
  services::Palette palette;
  GameState state;
  EmulatedNs ns = -1;
};

PlayStart playStart(const KeyScript& keys, std::uint32_t startHundredths, int game) {
  PlayStart start;
  int passesSeen = 0;
  float lastStepCount = 0;
  GameRun run(keys, sec(40), startHundredths, [&](const host::headless::Simulation& s) {
    if (s.state().stepCount == 1 && lastStepCount == 0 && ++passesSeen == game) {
      start.pixels.assign(s.screen().pixels().begin(), s.screen().pixels().end());
      start.palette = s.screen().palette();
      start.state = s.state();
      start.ns = s.nowNs();
    }
    lastStepCount = s.state().stepCount;
  });
  return start;
}

TEST(PlayAgain, YStartsANewGameExactlyLikeTheFirst) {
  // First game quit at 5 s, Y at 8 s, the new game's title ended 1.0 s and 1.5 s later.
  KeyScript keys = titleSkipped();
  keys.press(sec(5), "q").press(sec(8), "Y").press(sec(9), "space").press(sec(9.5), "space");
  const PlayStart second = playStart(keys, host::headless::kNoonHundredths, 2);
  ASSERT_NE(second.ns, -1);

  // A first game whose program started when the Y was taken.
  GameRun untilAnswer(keys, sec(8.05));
  const EmulatedNs restartNs = untilAnswer
                                   .first(sec(8),
                                          [](const Moment& m) {
                                            return m.state.cursorX == 0;  // the reset
                                          })
                                   ->ns;
  const auto restartHundredths = static_cast<std::uint32_t>(host::headless::kNoonHundredths +
                                                            restartNs / (10 * services::kNsPerMs));
  const EmulatedNs shiftNs = restartNs;
  KeyScript fresh;
  fresh.press(sec(9) - shiftNs, "space").press(sec(9.5) - shiftNs, "space");
  const PlayStart first = playStart(fresh, restartHundredths, 1);
  ASSERT_NE(first.ns, -1);

  EXPECT_TRUE(second.pixels == first.pixels);
  EXPECT_EQ(second.palette, first.palette);
  // The same steps, give or take the phase of the music's tick.
  EXPECT_NEAR(static_cast<double>(second.ns - restartNs), static_cast<double>(first.ns),
              static_cast<double>(services::tickStartNs(1)));
  EXPECT_EQ(second.state.cursorX, 320);
  EXPECT_EQ(second.state.cursorY, 75);
  EXPECT_EQ(second.state.peopleLeft, 40);
  EXPECT_EQ(second.state.missilesDestroyed, 0);
  EXPECT_EQ(second.state.lastKey, "");
  EXPECT_EQ(second.state.alarmRound, first.state.alarmRound);
  EXPECT_EQ(second.state.groundLineY, first.state.groundLineY);
}

TEST(PlayAgain, ANewGameSoundsItsAlarmAgain) {
  KeyScript keys = titleSkipped();
  keys.press(sec(5), "q").press(sec(8), "y").press(sec(9), "space").press(sec(9.5), "space");
  GameRun run(keys, sec(12.5));
  ASSERT_EQ(run.tones().size(), 420u);
  EXPECT_GT(services::tickStartNs(run.tones()[210].startTick), sec(9.5));
}

}  // namespace
}  // namespace game::testing
