// The game: its state and the machine it runs on, and its entry point.
#pragma once

#include "game/context.h"
#include "game/game_state.h"
#include "services/machine.h"
#include "sound/music_player.h"

namespace game {

class Game {
 public:
  Game(services::Machine& machine, sound::MusicPlayer& music) : context_{machine, music, state_} {}
  // The key handlers refer to this object's state: it stays where it was built.
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // The program from its entry: the start sequence, the title, play, game over and new games.
  // Ends only through services::terminateProgram or a run-time error.
  [[noreturn]] void run();

  const GameState& state() const { return state_; }

 private:
  GameState state_{};
  Context context_;
};

}  // namespace game
