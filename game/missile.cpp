// The missile. Nothing is stored as an image: it is a circle drawn in its attribute and erased by
// the same circle in the background attribute, and each explosion ring likewise.
#include "game/missile.h"

#include <cmath>

#include "game/attributes.h"
#include "game/battlefield.h"
#include "game/cursor.h"
#include "game/status_line.h"
#include "sound/cues.h"

namespace game {

namespace {
constexpr float kMissileRadius = 5;
constexpr float kLastRingRadius = 15;

void drawRing(Context& c, float radius, float attribute) {
  c.screen().drawCircle({c.s.missileX, c.s.missileY}, radius, attribute);
}
}  // namespace

// Each step shares its line with the dispatch point before it.
// clang-format off
void spawnMissile(Context& c, float ySpan) {
  auto& s = c.s;
  c.dispatch(); c.store(s.missileX, 20 + 600 * wide(c.randomUnit()));
  c.dispatch(); c.store(s.missileY, 30 + wide(ySpan) * c.randomUnit());
  c.dispatch(); c.store(s.missileSpeed, std::floor(5 * wide(c.randomUnit())) + 3);
}

void stepMissile(Context& c) {
  auto& s = c.s;
  auto& screen = c.screen();
  c.dispatch(); screen.drawCircle({s.missileX, s.missileY}, kMissileRadius, kBackgroundAttribute);
  c.dispatch(); c.store(s.missileY, wide(s.missileY) + s.missileSpeed);
  c.dispatch(); screen.drawCircle({s.missileX, s.missileY}, kMissileRadius, kMissileAttribute);
}

void groundImpact(Context& c) {
  auto& s = c.s;
  c.dispatch();  // its own, before its first step
  c.dispatch(); c.play(sound::cueSweep);

  // Rings of radius r and r + 1, drawn and erased; the one of radius 5 takes the missile with it.
  c.dispatch(); c.startCount(s.ringRadius, 1);
  while (s.ringRadius <= kLastRingRadius) {
    c.dispatch(); drawRing(c, s.ringRadius, kInnerRingAttribute);
    c.dispatch(); drawRing(c, single(wide(s.ringRadius) + 1), kOuterRingAttribute);
    c.dispatch(); drawRing(c, s.ringRadius, kBackgroundAttribute);
    c.dispatch(); drawRing(c, single(wide(s.ringRadius) + 1), kBackgroundAttribute);
    c.dispatch(); c.play(sound::cueImpactTick);
    c.dispatch(); c.count(s.ringRadius);
  }

  spawnMissile(c, kSpawnYSpan);
  // 1 to 4 million: 4u + 1 is floored in extended precision, so it never reaches 5.
  c.dispatch(); c.store(s.peopleLeft, wide(s.peopleLeft) - std::floor(4 * wide(c.randomUnit()) + 1));
  c.dispatch(); if (c.test(s.peopleLeft < 0)) {
    c.dispatch(); c.store(s.peopleLeft, 0);
  }
  c.dispatch(); clearSky(c);
  c.dispatch(); drawCursor(c);
  drawStatusLine(c);
  c.dispatch(); c.charge();  // the return
}
// clang-format on

}  // namespace game
