// The program's thread of control: the start sequence with its title and alarm, and the main loop.
#pragma once

#include <string_view>

#include "game/context.h"

namespace game {

inline constexpr std::string_view kPressAnyKeyText =
    "                  PRESS <ANY KEY> TO CONTINUE";
inline constexpr std::string_view kTitleText = "                 CONTINENTAL INTERCEPT SHIELD";
inline constexpr std::string_view kAuthorText = "                      by Corvin Halbrook       ";
inline constexpr std::string_view kInstructionsText =
    "USE ARROW KEYS TO MOVE CURSOR, [F1] TO FIRE LASERS, [Q] TO QUIT PROGRAM";

// The one exact whole-string answer that ends a game from the main loop.
constexpr bool isQuitKey(std::string_view key) {
  return key == "q" || key == "Q";
}

// From the reset of the key traps to the end of the alarm: scene, title, traps, a new game.
void runStartSequence(Context& c);

// Plays until a quit key or until no people are left.
void runMainLoop(Context& c);

}  // namespace game
