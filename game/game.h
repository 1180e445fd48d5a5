// The game: its state and the machine it runs on, and its entry point.
#pragma once

#include "game/game_state.h"
#include "services/machine.h"
#include "sound/music_player.h"

namespace game {

class Game {
 public:
  Game(services::Machine& machine, sound::MusicPlayer& music) : machine_(&machine), music_(&music) {}

  // The program from its entry: the start sequence, the title, play, game over and replays.
  // Ends only through services::terminateProgram or a run-time error.
  [[noreturn]] void run();

  const GameState& state() const { return state_; }

 private:
  services::Machine* machine_;
  sound::MusicPlayer* music_;
  GameState state_{};
};

}  // namespace game
