// The bottom text row during play: people left and missiles destroyed.
#pragma once

#include "game/context.h"

namespace game {

// Rewrites row 25 whole: two steps, the second of which writes the line with no dispatch point.
void drawStatusLine(Context& c);

}  // namespace game
