// The cursor. The horizontal tests compare the position before the move with 20 and 620, so the
// cursor reaches 16 and 624: intended, that is how the game has always behaved. Another key's
// handler can run between the erasure and the redraw and leave a box behind; also intended.
#include "game/cursor.h"

#include "game/attributes.h"

namespace game {

namespace {

void storeMove(Context& c, CursorMove move) {
  auto& s = c.s;
  switch (move) {
    case CursorMove::up:
      return c.store(s.cursorY, wide(s.cursorY) - s.cursorStepY);
    case CursorMove::left:
      return c.store(s.cursorX, wide(s.cursorX) - s.cursorStepX);
    case CursorMove::right:
      return c.store(s.cursorX, wide(s.cursorX) + s.cursorStepX);
    case CursorMove::down:
      return c.store(s.cursorY, wide(s.cursorY) + s.cursorStepY);
  }
}

}  // namespace

void fillAroundCursor(Context& c, Wide halfWidth, Wide halfHeight, float attribute) {
  const auto& s = c.s;
  c.screen().fillBox({single(wide(s.cursorX) - halfWidth), single(wide(s.cursorY) - halfHeight)},
                     {single(wide(s.cursorX) + halfWidth), single(wide(s.cursorY) + halfHeight)},
                     attribute);
}

void drawCursor(Context& c) {
  fillAroundCursor(c, 3, 2, kCursorAttribute);
}
void eraseCursor(Context& c) {
  fillAroundCursor(c, 4, 3, kBackgroundAttribute);
}

// Each step shares its line with the dispatch point before it.
// clang-format off
void moveCursor(Context& c, CursorMove move) {
  c.dispatch();  // a handler's own, before its first step
  c.dispatch(); eraseCursor(c);
  c.dispatch(); if (c.test(cursorMayMove(move, c.s.cursorX, c.s.cursorY))) {
    c.dispatch(); storeMove(c, move);
  }
  c.dispatch(); drawCursor(c);
  c.dispatch(); c.charge();  // the return
}
// clang-format on

}  // namespace game
