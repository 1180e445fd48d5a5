// The lasers. The beams are erased along the cursor's position at the moment of each erasure: a
// cursor moved while the beams stand leaves the old beams on screen until the sky is next cleared.
// Intended; the game has always done so.
#include "game/lasers.h"

#include "game/attributes.h"
#include "game/battlefield.h"
#include "game/cursor.h"
#include "game/missile.h"
#include "game/status_line.h"
#include "sound/cues.h"

namespace game {

namespace {
constexpr services::Point kLeftLaser{2, 255};
constexpr services::Point kRightLaser{638, 255};
// The box that an interception blanks around the cursor: 19 x 15, the missile within it.
constexpr float kHitHalfWidth = 9;
constexpr float kHitHalfHeight = 7;
}  // namespace

// Each step shares its line with the dispatch point before it.
// clang-format off
void onFire(Context& c) {
  auto& s = c.s;
  auto& screen = c.screen();
  c.dispatch();  // a handler's own, before its first step
  c.dispatch(); screen.drawLine(kLeftLaser, {s.cursorX, s.cursorY}, kBeamAttribute);
  c.dispatch(); screen.drawLine(kRightLaser, {s.cursorX, s.cursorY}, kBeamAttribute);
  c.dispatch(); c.play(sound::cueSweep);
  c.dispatch(); screen.drawLine(kLeftLaser, {s.cursorX, s.cursorY}, kBackgroundAttribute);
  c.dispatch(); screen.drawLine(kRightLaser, {s.cursorX, s.cursorY}, kBackgroundAttribute);
  c.dispatch(); if (c.test(isHit(s.cursorX, s.cursorY, s.missileX, s.missileY))) {
    c.dispatch(); fillAroundCursor(c, kHitHalfWidth, kHitHalfHeight, kBackgroundAttribute);
    c.dispatch(); c.play(sound::cueIntercept);
    spawnMissile(c, kAfterHitYSpan);
    c.dispatch(); c.store(s.missilesDestroyed, wide(s.missilesDestroyed) + 1);
    c.dispatch(); clearSky(c);
    c.dispatch(); c.startCount(s.sweepRound, 1);
    while (s.sweepRound <= 2) {
      c.dispatch(); c.play(sound::cueSweep);
      c.dispatch(); c.count(s.sweepRound);
    }
    drawStatusLine(c);
    c.dispatch();  // closes the hit branch
  }
  c.dispatch(); drawCursor(c);
  c.dispatch(); c.charge();  // the return
}
// clang-format on

}  // namespace game
