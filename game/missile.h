// The enemy missile: its placing, its fall, and its explosion on the ground.
#pragma once

#include "game/context.h"

namespace game {

// A missile on the ground explodes: after a step, missileY >= 238.
constexpr bool missileOnGround(float missileY) {
  return missileY >= 238;
}

// The height below y 30 within which a new missile is placed: at a game's start and after each
// impact, and after an interception.
inline constexpr float kSpawnYSpan = 70;
inline constexpr float kAfterHitYSpan = 170;

// Places a new missile (x, then y within `ySpan` below 30, then speed) without drawing it.
void spawnMissile(Context& c, float ySpan);

// One missile step: erase, move down by missileSpeed, draw.
void stepMissile(Context& c);

// The explosion and its cost in people, a new missile, and the sky, cursor and status line renewed.
void groundImpact(Context& c);

}  // namespace game
