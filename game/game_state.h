// Every variable of the game, in one record that lives for the program's whole run.
#pragma once

#include <array>
#include <string>

namespace game {

// Every number is a single, counts and positions included.
struct GameState {
  float cursorX = 0;
  float cursorY = 0;
  float cursorStepX = 0;
  float cursorStepY = 0;
  float missileX = 0;
  float missileY = 0;
  float missileSpeed = 0;
  float stepsPerKeyCheck = 0;  // 1 to below 6, never rounded: its whole part is the steps per pass
  float peopleLeft = 0;        // millions
  float missilesDestroyed = 0;
  std::string lastKey;  // the last result of readKey, "" when no key waited
  std::array<float, 11> groundLineY{};
  // The counters of the four counted loops.
  float alarmRound = 0;
  float stepCount = 0;
  float sweepRound = 0;
  float ringRadius = 0;

  friend bool operator==(const GameState&, const GameState&) = default;
};

// Hands every field to `visit(name, value)` in the order declared above, for the tools that write
// or compare the whole state: a value is a float, lastKey's string or groundLineY's array.
template <typename Visitor>
void visitFields(const GameState& s, Visitor&& visit) {
  visit("cursorX", s.cursorX);
  visit("cursorY", s.cursorY);
  visit("cursorStepX", s.cursorStepX);
  visit("cursorStepY", s.cursorStepY);
  visit("missileX", s.missileX);
  visit("missileY", s.missileY);
  visit("missileSpeed", s.missileSpeed);
  visit("stepsPerKeyCheck", s.stepsPerKeyCheck);
  visit("peopleLeft", s.peopleLeft);
  visit("missilesDestroyed", s.missilesDestroyed);
  visit("lastKey", s.lastKey);
  visit("groundLineY", s.groundLineY);
  visit("alarmRound", s.alarmRound);
  visit("stepCount", s.stepCount);
  visit("sweepRound", s.sweepRound);
  visit("ringRadius", s.ringRadius);
}

// The restart of a new game: every number 0 and lastKey empty.
void resetGameState(GameState& state);

}  // namespace game
