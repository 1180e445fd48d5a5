// The cursor and the lasers under the player's keys: the cursor's bounds, hits and misses, and
// the interleavings of handlers with the missile's steps and with each other.
#include <gtest/gtest.h>

#include "game/cursor.h"
#include "game/lasers.h"
#include "game_run.h"

namespace game::testing {
namespace {

TEST(CursorMoveTest, ComparesThePositionBeforeTheMoveStrictly) {
  struct Case {
    CursorMove move;
    float x, y;
    bool moves;
  };
  const Case cases[] = {
      {CursorMove::up, 320, 35, true},     {CursorMove::up, 320, 30, false},
      {CursorMove::left, 24, 75, true},    {CursorMove::left, 20, 75, false},
      {CursorMove::left, 16, 75, false},   {CursorMove::right, 616, 75, true},
      {CursorMove::right, 620, 75, false}, {CursorMove::down, 320, 215, true},
      {CursorMove::down, 320, 220, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cursorMayMove(c.move, c.x, c.y), c.moves)
        << static_cast<int>(c.move) << " from " << c.x << ", " << c.y;
}

TEST(HitTest, BothDistancesMustBeUnderFivePixels) {
  struct Case {
    float missileX, missileY;
    bool hit;
  };
  const Case cases[] = {
      {324.9f, 70.1f, true}, {325, 75, false}, {315, 75, false},        {320, 80, false},
      {320, 70, false},      {320, 75, true},  {315.01f, 79.99f, true}, {324.9f, 80, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isHit(320, 75, c.missileX, c.missileY), c.hit) << c.missileX << ", " << c.missileY;
}

TEST(Cursor, PressesFromTheStartReachTheBoundsAndStopThere) {
  struct Case {
    const char* key;
    int presses;
    float x, y;
  };
  const Case cases[] = {
      {"left", 38, 16, 75}, {"left", 40, 16, 75}, {"right", 38, 624, 75}, {"right", 40, 624, 75},
      {"up", 9, 320, 30},   {"up", 11, 320, 30},  {"down", 29, 320, 220}, {"down", 31, 320, 220},
  };
  for (const Case& c : cases) {
    KeyScript keys = titleSkipped();
    keys.pressRepeatedly(kPlayingNs, ms(10), c.presses, c.key);
    GameRun run(keys, kPlayingNs + c.presses * ms(10) + ms(20));
    EXPECT_EQ(run.state().cursorX, c.x) << c.presses << " " << c.key;
    EXPECT_EQ(run.state().cursorY, c.y) << c.presses << " " << c.key;
    // One 7 x 5 box at the end position, and none left behind.
    const int x = static_cast<int>(c.x), y = static_cast<int>(c.y);
    EXPECT_EQ(countPixels(run.screen(), x - 3, y - 2, x + 3, y + 2, 14), 35) << c.key;
    EXPECT_EQ(countPixels(run.screen(), 1, 21, 638, 257, 14), 35) << c.key;
  }
}

TEST(Cursor, PressesBetweenTwoDispatchPointsMoveItOnce) {
  KeyScript keys = titleSkipped();
  // A palette write lasts 2 ms: three presses inside one are handled as one.
  keys.pressRepeatedly(kPlayingNs, ms(0), 3, "left");
  GameRun run(keys, kPlayingNs + ms(50));
  EXPECT_EQ(run.state().cursorX, 312);
}

// The missile's steps in `run`: the moments at which it moved down by its speed.
std::vector<Moment> missileSteps(const GameRun& run, EmulatedNs fromNs) {
  std::vector<Moment> steps;
  for (std::size_t i = 1; i < run.trace.size(); ++i) {
    const GameState& before = run.trace[i - 1].state;
    const GameState& after = run.trace[i].state;
    if (run.trace[i].ns >= fromNs && after.missileX == before.missileX &&
        after.missileY == before.missileY + before.missileSpeed)
      steps.push_back(run.trace[i]);
  }
  return steps;
}

// A shot planned on a missile step: the cursor moved beside the missile's position there, and F1
// pressed while the missile stands at it. Takes two runs, as the moves delay the steps.
struct PlannedShot {
  KeyScript keys;
  EmulatedNs fireNs = -1;
  float cursorX = 0, cursorY = 0;
};

// With `miss`, the cursor stands one step further from the missile, at least 8 pixels off.
PlannedShot planShot(KeyScript keys, EmulatedNs fromNs, bool miss = false) {
  PlannedShot shot;
  GameRun look(keys, fromNs + sec(6));
  const GameState& now = look.at(fromNs).state;
  // The first step far enough ahead for the moves, and within the cursor's reach.
  for (const Moment& step : missileSteps(look, fromNs + sec(1))) {
    if (step.state.missileY > 222) continue;
    shot.cursorX = nearestCursorX(step.state.missileX);
    if (miss) shot.cursorX += shot.cursorX >= step.state.missileX ? 8 : -8;
    shot.cursorY = nearestCursorY(step.state.missileY);
    moveCursor(keys, fromNs + ms(10), now.cursorX, now.cursorY, shot.cursorX, shot.cursorY);
    GameRun moved(keys, fromNs + sec(6));
    for (const Moment& m : missileSteps(moved, fromNs))
      if (m.state.missileX == step.state.missileX && m.state.missileY == step.state.missileY) {
        shot.fireNs = m.ns + ms(10);
        keys.press(shot.fireNs, "f1");
        shot.keys = keys;
        return shot;
      }
    break;
  }
  ADD_FAILURE() << "no missile to aim at after " << fromNs;
  return shot;
}

TEST(Lasers, AShotBesideTheMissileHitsItAndOneCursorStepAwayMisses) {
  for (const bool miss : {false, true}) {
    const PlannedShot shot = planShot(titleSkipped(), kPlayingNs, miss);
    ASSERT_NE(shot.fireNs, -1);
    GameRun run(shot.keys, shot.fireNs + sec(1.5));
    const GameState& beforeShot = run.at(shot.fireNs).state;
    ASSERT_EQ(beforeShot.cursorX, shot.cursorX);
    const bool hit =
        isHit(beforeShot.cursorX, beforeShot.cursorY, beforeShot.missileX, beforeShot.missileY);
    EXPECT_EQ(hit, !miss);
    EXPECT_EQ(run.state().missilesDestroyed, hit ? 1 : 0);
    // The shot's sweep, and after a hit the intercept and two sweeps more.
    const std::size_t shotTones = run.tones().size() - 210;
    EXPECT_EQ(shotTones, hit ? 28u + 25 + 28 + 28 : 28u) << "miss " << miss;
    if (hit) {
      // The new missile comes from the interception's span; the sky was cleared and the status
      // line counts the missile.
      EXPECT_NE(run.state().missileX, beforeShot.missileX);
      EXPECT_TRUE(showsText(run.screen().pixels(), 25, 45, "MISSILES DESTROYED = 1 "));
    }
    // The beams are gone either way; the cursor box stands.
    EXPECT_EQ(countPixels(run.screen(), 1, 21, 638, 257, 13), 0);
  }
}

TEST(Lasers, AnArrowWhileTheBeamsStandLeavesThemBehind) {
  for (const bool arrow : {false, true}) {
    KeyScript keys = titleSkipped();
    keys.press(sec(5), "f1");
    if (arrow) keys.press(sec(5) + ms(100), "up");  // during the sweep
    GameRun run(keys, sec(5.5));
    const int beamPixels = countPixels(run.screen(), 1, 21, 638, 257, 13);
    if (arrow) {
      EXPECT_GT(beamPixels, 300);                   // both beams to (320, 75)
      EXPECT_EQ(run.screen().pixel(161, 165), 13);  // the middle of the left beam
      EXPECT_EQ(run.state().cursorY, 70);
    } else {
      EXPECT_EQ(beamPixels, 0);
    }
  }
}

TEST(Lasers, AShotBetweenTheMissilesErasureAndItsRedrawSeesItOffTheScreen) {
  // Learn a missile step's time, then fire inside the circle that erases the missile before it.
  GameRun look(titleSkipped(), sec(6));
  const Moment step = missileSteps(look, sec(5)).front();
  const float yBefore = step.state.missileY - step.state.missileSpeed;
  const EmulatedNs fireNs = step.ns - ms(1);  // the erasing circle lasts 2.5 ms
  int missilePixelsDuringShot = -1;
  float missileYDuringShot = 0;
  KeyScript keys = titleSkipped();
  keys.press(fireNs, "f1");
  GameRun run(keys, sec(6), host::headless::kNoonHundredths,
              [&](const host::headless::Simulation& s) {
                // Once the beams are drawn.
                if (missilePixelsDuringShot < 0 && s.screen().pixel(2, 255) == 13) {
                  missilePixelsDuringShot = countPixels(s.screen(), 1, 21, 638, 257, 9);
                  missileYDuringShot = s.state().missileY;
                }
              });
  EXPECT_EQ(missilePixelsDuringShot, 0);
  EXPECT_EQ(missileYDuringShot, yBefore);
  // The interrupted step then goes on: moved once, drawn once.
  const Moment after = missileSteps(run, fireNs).front();
  EXPECT_EQ(after.state.missileY, step.state.missileY);
  EXPECT_GT(after.ns, fireNs + ms(270));  // held by the sweep
}

TEST(Lasers, AShotDuringAnImpactHitsOnlyOnceTheNewMissileIsPlaced) {
  // The first impact and the missile it places.
  GameRun look(titleSkipped(), sec(20));
  const Moment* impact =
      look.first(kPlayingNs, [](const Moment& m) { return m.state.ringRadius == 16; });
  ASSERT_NE(impact, nullptr);
  const Moment* placed = look.first(impact->ns, [&](const Moment& m) {
    return m.state.missileSpeed != impact->state.missileSpeed ||
           m.state.missileX != impact->state.missileX;
  });
  ASSERT_NE(placed, nullptr);
  const Moment& newMissile = look.at(placed->ns + ms(1));
  // The cursor waits beside the new missile's place from the start of play.
  KeyScript keys = titleSkipped();
  moveCursor(keys, kPlayingNs, 320, 75, nearestCursorX(newMissile.state.missileX),
             nearestCursorY(newMissile.state.missileY));
  GameRun moved(keys, sec(20));
  const Moment* ringsDone =
      moved.first(kPlayingNs, [](const Moment& m) { return m.state.ringRadius == 16; });
  ASSERT_NE(ringsDone, nullptr);
  for (const bool afterPlacing : {false, true}) {
    KeyScript withShot = keys;
    // During the last ring's tick, or when the loss is counted, right after the new missile is
    // placed; the shot runs at the next dispatch point.
    const Moment* lossCounted = moved.first(ringsDone->ns, [&](const Moment& m) {
      return m.state.peopleLeft < ringsDone->state.peopleLeft;
    });
    ASSERT_NE(lossCounted, nullptr);
    const EmulatedNs fireNs = afterPlacing ? lossCounted->ns : ringsDone->ns - ms(20);
    withShot.press(fireNs, "f1");
    GameRun run(withShot, fireNs + sec(1.5));
    EXPECT_EQ(run.state().missilesDestroyed, afterPlacing ? 1 : 0) << afterPlacing;
  }
}

TEST(Lasers, TenHitsTakeTheCountToFourCellsOnTheStatusLine) {
  KeyScript keys = titleSkipped();
  EmulatedNs fromNs = kPlayingNs;
  for (int hits = 1; hits <= 10; ++hits) {
    const PlannedShot shot = planShot(keys, fromNs);
    ASSERT_NE(shot.fireNs, -1) << "hit " << hits;
    keys = shot.keys;
    fromNs = shot.fireNs + sec(1.2);  // the hit's sounds are over
  }
  GameRun run(keys, fromNs);
  ASSERT_EQ(run.state().missilesDestroyed, 10);
  const int people = static_cast<int>(run.state().peopleLeft);
  std::string line = "         PEOPLE LEFT IN U.S. = " + std::to_string(people) + " MILLION";
  line.resize(44, ' ');
  EXPECT_TRUE(showsText(run.screen().pixels(), 25, 1, line + "MISSILES DESTROYED = 10        "));
  EXPECT_EQ(run.screen().textColumn(), 76);  // the seven blanks end at column 75
}

}  // namespace
}  // namespace game::testing
