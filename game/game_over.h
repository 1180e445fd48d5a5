// The game-over screen: the donation notice, the play-again question and its answer.
#pragma once

#include <array>
#include <string_view>

#include "game/context.h"

namespace game {

struct NoticeLine {
  int row = 0;
  int column = 0;
  std::string_view text;
};

// Printed in this order, each with locateText and printText; the last is the play-again question.
inline constexpr std::array<NoticeLine, 13> kGameOverNotice = {{
    {5, 35, "GAME OVER"},
    {7, 13, "If you like this game, PLEASE wrap a one dollar donation"},
    {8, 13, "in a piece of paper, place it in an envelope, and mail"},
    {9, 13, "it to the author at the address below.  For a complete"},
    {10, 13, "printed source code listing, for use with the Tallowick"},
    {11, 13, "compiler, enclose four dollars and YOUR MAILING ADDRESS."},
    {12, 13, "(Source code on diskette available for five dollars)"},
    {13, 27, "MAIL YOUR DONATION TO:"},
    {14, 27, "Corvin Halbrook"},
    {15, 27, "417 Quarry Ridge"},
    {16, 27, "Brackenmoor Vale, QX 00000"},
    {18, 27, "THANK YOU FOR YOUR SUPPORT!"},
    {25, 1, "Do you want to play again? (Y/N)          "},
}};

static_assert(kGameOverNotice[4].text.size() == 55);
static_assert(kGameOverNotice[9].text.size() == 16);
static_assert(kGameOverNotice[10].text.size() == 26);

// The whole of the answer that starts a new game.
constexpr bool isPlayAgainAnswer(std::string_view key) {
  return key == "Y" || key == "y";
}

// Shows the notice and waits for the answer. Returns only for a new game, with the state reset;
// any other answer ends the program.
void showGameOver(Context& c);

}  // namespace game
