// The light that runs over the ground at every missile step, through the palette alone.
#pragma once

#include "game/context.h"

namespace game {

// 32 palette writes, each a step: 8 phases over attributes 1 to 4. Ends with 1 and 4 lit.
void animateGround(Context& c);

}  // namespace game
