// The restart of the game's state between two games.
#include "game/game_state.h"

namespace game {

void resetGameState(GameState& state) {
  state = GameState{};
}

}  // namespace game
