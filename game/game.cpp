// The program from its entry: one game after another until the player declines a new one.
#include "game/game.h"

#include "game/flow.h"
#include "game/game_over.h"

namespace game {

void Game::run() {
  // A new game starts the next pass here rather than calling back in: new games never grow the
  // stack.
  for (;;) {
    runStartSequence(context_);
    runMainLoop(context_);
    if (playEnded_) playEnded_(state_);
    showGameOver(context_);  // returns only for a new game
  }
}

}  // namespace game
