// What must hold of the game's state at every moment of a run, whatever keys are pressed: the
// cursor on one of its reachable positions, the counts within their ranges and moving only one
// way within a game, the missile's values those that spawnMissile can give. Shared by the soak
// test and the whole-game fuzz target, which feed it the state after every move of the clock.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "game/game_state.h"

namespace invariants {

class GameInvariants {
 public:
  // The first rule that `s` breaks, if any.
  std::optional<std::string> check(const game::GameState& s) {
    ++checks_;
    // A new game's resetGameState zeroes every field.
    if (s.cursorStepX == 0 && lastCursorStepX_ == kCursorStepX) {
      lostBefore_ += lost(game_);
      destroyedBefore_ += static_cast<std::int64_t>(game_.destroyed);
      game_ = GameSoFar{};
    }
    lastCursorStepX_ = s.cursorStepX;

    if (s.cursorStepX != 0 && s.cursorStepX != kCursorStepX)
      return "cursorStepX is neither 0 nor 8";
    if (s.cursorStepY != 0 && s.cursorStepY != kCursorStepY)
      return "cursorStepY is neither 0 nor 5";
    // The start sets cursorStepX last, after the cursor's position.
    if (s.cursorStepX == kCursorStepX) {
      if (!onGrid(s.cursorX, 16, 624, 8)) return "cursorX " + text(s.cursorX) + " is unreachable";
      if (!onGrid(s.cursorY, 30, 220, 5)) return "cursorY " + text(s.cursorY) + " is unreachable";
    }
    if (s.lastKey.size() > 2) return "lastKey holds more than two characters";

    // An impact subtracts its loss, then clamps at 0 in a step of its own: for that one step (and
    // any handler that runs at its dispatch point) the count may lie up to 3 below 0.
    if (!isWhole(s.peopleLeft) || s.peopleLeft < -kLargestLoss || s.peopleLeft > kPeopleAtStart)
      return "peopleLeft " + text(s.peopleLeft) + " is outside -3-40";
    if (game_.people < 0 && s.peopleLeft != game_.people && s.peopleLeft != 0)
      return "a negative peopleLeft was not clamped to 0";
    if (game_.peopleSet && game_.people >= 0 && s.peopleLeft > game_.people)
      return "peopleLeft rose within a game";
    if (!game_.peopleSet && s.peopleLeft != 0) {
      if (s.peopleLeft != kPeopleAtStart) return "a game did not start with 40 million people";
      game_.peopleSet = true;
    }
    game_.people = s.peopleLeft;

    if (!isWhole(s.missilesDestroyed) || s.missilesDestroyed < game_.destroyed)
      return "missilesDestroyed " + text(s.missilesDestroyed) + " fell or is not whole";
    game_.destroyed = s.missilesDestroyed;

    if (s.stepsPerKeyCheck != 0) {
      if (s.stepsPerKeyCheck < 1 || s.stepsPerKeyCheck >= 6)
        return "stepsPerKeyCheck outside [1, 6)";
      if (game_.stepsPerKeyCheck != 0 && s.stepsPerKeyCheck != game_.stepsPerKeyCheck)
        return "stepsPerKeyCheck changed within a game";
      game_.stepsPerKeyCheck = s.stepsPerKeyCheck;
    }

    // The first missile's speed, drawn last of its three values, marks the start of play.
    if (s.missileSpeed != 0 && !game_.started) {
      game_.started = true;
      ++gamesStarted_;
    }
    if (game_.started) {
      if (!onGrid(s.missileSpeed, 3, 7, 1))
        return "missileSpeed " + text(s.missileSpeed) + " is not 3-7";
      if (s.missileX < 20 || s.missileX >= 620)
        return "missileX " + text(s.missileX) + " outside [20, 620)";
      // At most 7 pixels below the last step's height under 238.
      if (s.missileY < 30 || s.missileY >= 245)
        return "missileY " + text(s.missileY) + " outside [30, 245)";
    }
    return std::nullopt;
  }

  std::int64_t checks() const { return checks_; }
  // Games that reached play: their first missile was placed.
  std::int64_t gamesStarted() const { return gamesStarted_; }
  // Of those, the games that ended with no people left, and the missiles destroyed in all.
  std::int64_t gamesLost() const { return lostBefore_ + lost(game_); }
  std::int64_t missilesDestroyed() const {
    return destroyedBefore_ + static_cast<std::int64_t>(game_.destroyed);
  }

 private:
  static constexpr float kCursorStepX = 8;
  static constexpr float kCursorStepY = 5;
  static constexpr float kPeopleAtStart = 40;
  static constexpr float kLargestLoss = 4 - 1;  // 1-4 million, from at least 1 million left

  struct GameSoFar {
    bool started = false;
    bool peopleSet = false;
    float people = 0;
    float destroyed = 0;
    float stepsPerKeyCheck = 0;
  };

  static int lost(const GameSoFar& game) { return game.started && game.people == 0 ? 1 : 0; }
  static bool isWhole(float v) { return std::floor(v) == v; }
  static bool onGrid(float v, float lowest, float highest, float step) {
    return v >= lowest && v <= highest && isWhole((v - lowest) / step);
  }
  static std::string text(float v) { return std::to_string(v); }

  GameSoFar game_;
  float lastCursorStepX_ = 0;
  std::int64_t checks_ = 0;
  std::int64_t gamesStarted_ = 0;
  std::int64_t lostBefore_ = 0;
  std::int64_t destroyedBefore_ = 0;
};

}  // namespace invariants
