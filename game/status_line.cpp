// The status line. Every cell it writes replaces the one below it, so it is never erased first;
// the tab to column 45 blanks whatever a longer number of people left behind.
#include "game/status_line.h"

namespace game {

// Each step shares its line with the dispatch point before it.
// clang-format off
void drawStatusLine(Context& c) {
  auto& screen = c.screen();
  c.dispatch(); screen.locateText(25, 1);
  c.dispatch(); {  // one step, with no dispatch point inside
    screen.tabTo(10);
    screen.printText("");
    screen.printText("PEOPLE LEFT IN U.S. =");
    screen.printNumber(c.s.peopleLeft);
    screen.printText("MILLION");
    screen.tabTo(45);
    screen.printText("");
    screen.printText("MISSILES DESTROYED =");
    screen.printNumber(c.s.missilesDestroyed);
    screen.printText("       ");
  }
}
// clang-format on

}  // namespace game
