// The two ground lasers fired with F1, and the interception of the missile.
#pragma once

#include <cmath>

#include "game/context.h"

namespace game {

// A hit: the cursor's centre lies less than 5 pixels from the missile's in both directions.
constexpr bool isHit(float cursorX, float cursorY, float missileX, float missileY) {
  const Wide dx = wide(cursorX) - missileX;
  const Wide dy = wide(cursorY) - missileY;
  return (dx < 0 ? -dx : dx) < 5 && (dy < 0 ? -dy : dy) < 5;
}

// The F1 handler: beams from both ends of the ground to the cursor while the sweep plays, then the
// hit test; a hit counts the missile and places a new one.
void onFire(Context& c);

}  // namespace game
