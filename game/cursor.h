// The targeting cursor: its box, and the four arrow-key handlers that move it.
#pragma once

#include "game/context.h"

namespace game {

enum class CursorMove { up, left, right, down };

// The move test of each arrow handler, on the position before the move (strict comparisons).
constexpr bool cursorMayMove(CursorMove move, float cursorX, float cursorY) {
  switch (move) {
    case CursorMove::up:
      return cursorY > 30;
    case CursorMove::left:
      return cursorX > 20;
    case CursorMove::right:
      return cursorX < 620;
    case CursorMove::down:
      return cursorY < 220;
  }
  return false;
}

// One step: the box that reaches `halfWidth` and `halfHeight` either side of the cursor's centre,
// filled with `attribute`. The caller passes the dispatch point.
void fillAroundCursor(Context& c, Wide halfWidth, Wide halfHeight, float attribute);

// One step each (the caller passes the dispatch point): the cursor's 7 x 5 box, and the 9 x 7
// blank box that removes it.
void drawCursor(Context& c);
void eraseCursor(Context& c);

// The handler of one arrow key: erase, test, move, draw, each a step of its own.
void moveCursor(Context& c, CursorMove move);

inline void onArrowUp(Context& c) {
  moveCursor(c, CursorMove::up);
}
inline void onArrowLeft(Context& c) {
  moveCursor(c, CursorMove::left);
}
inline void onArrowRight(Context& c) {
  moveCursor(c, CursorMove::right);
}
inline void onArrowDown(Context& c) {
  moveCursor(c, CursorMove::down);
}

}  // namespace game
