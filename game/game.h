// The game: its state and the machine it runs on, and its entry point.
#pragma once

#include <functional>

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

  // Told as each game's play ends (the last people lost, or a quit key), before its game-over
  // notice and at no cost in emulated time: for a host that keeps each game's score.
  void setPlayEndedListener(std::function<void(const GameState&)> listener) {
    playEnded_ = std::move(listener);
  }

 private:
  GameState state_{};
  Context context_;
  std::function<void(const GameState&)> playEnded_;
};

}  // namespace game
