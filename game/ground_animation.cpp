// The ground animation: within each gap the light passes from the ground line down through its
// three stripes to the next line, one family alone and two neighbours together in turn.
#include "game/ground_animation.h"

#include <array>

namespace game {

namespace {

constexpr float kLit = 5;  // the colour of the horizon and the grid
constexpr float kDark = 0;

// Colours of attributes 1, 2, 3, 4 in each phase.
constexpr std::array<std::array<float, 4>, 8> kPhases = {{
    {kLit, kDark, kDark, kDark},
    {kLit, kLit, kDark, kDark},
    {kDark, kLit, kDark, kDark},
    {kDark, kLit, kLit, kDark},
    {kDark, kDark, kLit, kDark},
    {kDark, kDark, kLit, kLit},
    {kDark, kDark, kDark, kLit},
    {kLit, kDark, kDark, kLit},
}};

}  // namespace

void animateGround(Context& c) {
  for (const auto& phase : kPhases) {
    for (int attribute = 1; attribute <= 4; ++attribute) {
      c.dispatch();
      c.screen().setPalette(static_cast<float>(attribute), phase[attribute - 1]);
    }
  }
}

}  // namespace game
