// The scene drawn once per game: horizon, perspective ground, grid, ground band and sky frame;
// and the clearing of the sky.
#pragma once

#include "game/context.h"

namespace game {

// The sky inside the frame, above row 258: all that clearSky empties.
inline constexpr services::Point kSkyTopLeft{1, 21};
inline constexpr services::Point kSkyBottomRight{638, 257};

// Draws the whole scene on a cleared screen and fills groundLineY.
void drawBattlefield(Context& c);

// One step: empties the sky, leaving the frame, the horizon and the ground untouched.
// The caller passes the dispatch point before it.
void clearSky(Context& c);

}  // namespace game
