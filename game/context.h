// What every step of the game works with, and the rules of a step: the dispatch point before it,
// its emulated time, and the game's arithmetic (extended precision, rounded to single once).
#pragma once

#include <string>
#include <string_view>

#include "game/game_state.h"
#include "services/emulated_time.h"
#include "services/machine.h"
#include "sound/music_player.h"

namespace game {

// The right-hand side of an assignment is evaluated in extended precision...
using Wide = long double;
constexpr Wide wide(float value) {
  return value;
}
// ...and rounded to single once, when it is stored or handed to a service.
constexpr float single(Wide value) {
  return static_cast<float>(value);
}

// The machine, the music player and the state, as every sequence and handler of the game sees them.
// Game owns the state; this only refers to it.
struct Context {
  services::Machine& machine;
  sound::MusicPlayer& music;
  GameState& s;

  services::Screen& screen() { return machine.screen; }
  services::Keyboard& keyboard() { return machine.keyboard; }

  // The event-dispatch point that stands before every step: pending key handlers run here.
  // It takes no emulated time.
  void dispatch() { machine.keyboard.pollEvents(); }

  // A step that is no service call (an assignment, a test, a return) takes one step's time;
  // service calls charge their own.
  void charge() { machine.clock.advance(services::cost::kStepNs); }

  // An assignment step.
  void store(float& field, Wide value) {
    field = single(value);
    charge();
  }
  void store(std::string& field, std::string_view value) {
    field = value;
    charge();
  }

  // A test step: the condition is evaluated before the step's time passes. It changes nothing,
  // which lets the machine tell a loop that only waits for a key.
  bool test(bool condition) {
    machine.clock.advanceWithoutChange(services::cost::kStepNs);
    return condition;
  }

  // A counted loop is two kinds of step: setting the counter together with the first test, and
  // adding 1 together with the next test. The loop's `while` compares without a step of its own.
  void startCount(float& counter, Wide first) { store(counter, first); }
  void count(float& counter, Wide by = 1) { store(counter, wide(counter) + by); }

  // A music string; in the foreground mode it holds the game while it plays.
  void play(std::string_view cue) { music.playMusic(cue); }

  // Seeds the random values from the time of day: a step of its own.
  void seedFromClock() {
    machine.random.seedFromClock(machine.timeOfDay.hundredthsSinceMidnight());
    charge();
  }

  // A fresh random value in [0, 1).
  float randomUnit() { return machine.random.randomUnit(); }
};

}  // namespace game
