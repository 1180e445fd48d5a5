// The game-over screen. The key traps stay armed while it waits, so the arrows and F1 still run
// their handlers over the notice and never count as an answer.
#include "game/game_over.h"

#include "game/battlefield.h"
#include "game/game_state.h"
#include "services/keyboard.h"
#include "services/program_end.h"

namespace game {

// Each step shares its line with the dispatch point before it.
// clang-format off
void showGameOver(Context& c) {
  auto& s = c.s;
  auto& screen = c.screen();
  c.dispatch();  // its own, before its first step
  c.dispatch(); clearSky(c);
  for (const NoticeLine& line : kGameOverNotice) {
    c.dispatch(); screen.locateText(static_cast<float>(line.row), static_cast<float>(line.column));
    c.dispatch(); screen.printText(line.text);
  }
  c.dispatch(); c.store(s.lastKey, "");
  c.dispatch(); while (c.test(s.lastKey.empty())) {
    c.dispatch(); s.lastKey = c.keyboard().readKey();
    c.dispatch();  // the end of the pass
  }
  c.dispatch(); if (c.test(isPlayAgainAnswer(s.lastKey))) {
    // The restart, with no dispatch point between its parts: the state, then the music back at
    // its start settings and silent, then every key trap disabled and unbound.
    resetGameState(s);
    c.music.reset();
    c.keyboard().resetKeyTraps();
    return;
  }
  c.dispatch(); services::terminateProgram();
}
// clang-format on

}  // namespace game
