// Every variable of the game, in one record that lives for the program's whole run.
#pragma once

#include <array>
#include <string>

namespace game {

struct GameState {
  float cursorX = 0;
  float cursorY = 0;
  float cursorStepX = 0;
  float cursorStepY = 0;
  float missileX = 0;
  float missileY = 0;
  float missileSpeed = 0;
  float stepsPerKeyCheck = 0;
  float peopleLeft = 0;
  float missilesDestroyed = 0;
  std::string lastKey;
  std::array<float, 11> groundLineY{};
  // The counters of the four counted loops.
  float alarmRound = 0;
  float stepCount = 0;
  float sweepRound = 0;
  float ringRadius = 0;
};

}  // namespace game
