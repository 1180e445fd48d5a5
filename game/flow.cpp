// The start sequence and the main loop. The game has no timer: its pace is the time its steps
// and its music take, and a key handler runs only at the dispatch point before a step.
#include "game/flow.h"

#include "game/attributes.h"
#include "game/battlefield.h"
#include "game/cursor.h"
#include "game/ground_animation.h"
#include "game/lasers.h"
#include "game/missile.h"
#include "game/status_line.h"
#include "services/keyboard.h"
#include "sound/cues.h"

namespace game {

namespace {

// The colours of play.
constexpr float kBeamColour = 12;
constexpr float kMissileColour = 9;
constexpr float kPeopleAtStart = 40;

// A title wait: the first key ends it and is discarded.
void waitForAnyKey(Context& c) {
  c.dispatch();
  while (c.keyboard().readKey().empty())
    c.dispatch();
}

}  // namespace

// Each step shares its line with the dispatch point before it.
// clang-format off
void runStartSequence(Context& c) {
  auto& s = c.s;
  auto& screen = c.screen();
  auto& keyboard = c.keyboard();
  keyboard.resetKeyTraps();  // the only step without a dispatch point before it
  c.dispatch(); screen.setGraphicsMode();
  c.dispatch(); screen.setKeyLabelLine(true);
  c.dispatch(); screen.setKeyLabelLine(false);
  c.dispatch(); screen.clearScreen();
  drawBattlefield(c);
  c.dispatch(); c.store(s.cursorX, 320);
  c.dispatch(); c.store(s.cursorY, 75);
  c.dispatch(); c.store(s.missilesDestroyed, 0);
  c.dispatch(); c.store(s.cursorStepY, 5);
  c.dispatch(); c.store(s.cursorStepX, 8);
  c.dispatch(); drawCursor(c);
  c.dispatch(); c.play(sound::cueTempo);

  c.dispatch(); screen.locateText(25, 10);
  c.dispatch(); screen.printText(kPressAnyKeyText);
  c.dispatch(); screen.locateText(1, 10);
  c.dispatch(); screen.printLine(kTitleText);
  waitForAnyKey(c);
  c.dispatch(); screen.locateText(1, 10);
  c.dispatch(); screen.printLine(kAuthorText);
  waitForAnyKey(c);
  c.dispatch(); screen.locateText(1, 5);
  c.dispatch(); screen.printLine(kInstructionsText);

  c.dispatch(); keyboard.armKeyTrap(services::trap::kF1);
  c.dispatch(); keyboard.armKeyTrap(services::trap::kUp);
  c.dispatch(); keyboard.armKeyTrap(services::trap::kLeft);
  c.dispatch(); keyboard.armKeyTrap(services::trap::kRight);
  c.dispatch(); keyboard.armKeyTrap(services::trap::kDown);
  c.dispatch(); keyboard.bindKeyHandler(services::trap::kF1, [&c] { onFire(c); });
  c.dispatch(); keyboard.bindKeyHandler(services::trap::kUp, [&c] { onArrowUp(c); });
  c.dispatch(); keyboard.bindKeyHandler(services::trap::kLeft, [&c] { onArrowLeft(c); });
  c.dispatch(); keyboard.bindKeyHandler(services::trap::kRight, [&c] { onArrowRight(c); });
  c.dispatch(); keyboard.bindKeyHandler(services::trap::kDown, [&c] { onArrowDown(c); });

  c.dispatch(); c.store(s.missilesDestroyed, 0);
  c.dispatch(); c.store(s.peopleLeft, kPeopleAtStart);
  c.dispatch(); c.seedFromClock();
  c.dispatch(); c.store(s.stepsPerKeyCheck, 1 + 5 * wide(c.randomUnit()));  // kept unrounded
  spawnMissile(c, kSpawnYSpan);
  c.dispatch(); screen.setPalette(kBeamAttribute, kBeamColour);
  c.dispatch(); screen.setPalette(kMissileAttribute, kMissileColour);
  drawStatusLine(c);

  // The alarm before play.
  c.dispatch(); c.startCount(s.alarmRound, 1);
  while (s.alarmRound <= 3) {
    c.dispatch(); c.play(sound::cueScaleUp);
    c.dispatch(); c.play(sound::cueScaleDown);
    c.dispatch(); c.count(s.alarmRound);
  }
}

void runMainLoop(Context& c) {
  auto& s = c.s;
  for (;;) {
    c.dispatch(); if (c.test(isQuitKey(s.lastKey))) return;
    c.dispatch(); s.lastKey = c.keyboard().readKey();  // the next pass's quit test sees it

    const float stepLimit = s.stepsPerKeyCheck;  // read once per pass
    c.dispatch(); c.startCount(s.stepCount, 1);
    while (s.stepCount <= stepLimit) {
      animateGround(c);
      stepMissile(c);
      c.dispatch(); if (c.test(missileOnGround(s.missileY))) {
        c.dispatch(); groundImpact(c);
      }
      c.dispatch(); if (c.test(s.peopleLeft == 0)) return;
      c.dispatch(); c.count(s.stepCount);
    }
  }
}
// clang-format on

}  // namespace game
