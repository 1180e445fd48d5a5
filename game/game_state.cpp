// The restart of the game's state between two games.
#include "game/game_state.h"

#include "services/keyboard.h"
#include "sound/music_player.h"

namespace game {

void resetGameState(GameState& state, sound::MusicPlayer& music, services::Keyboard& keyboard) {
  state = GameState{};
  music.reset();
  keyboard.resetKeyTraps();
}

}  // namespace game
