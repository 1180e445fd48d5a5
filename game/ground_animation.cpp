// The ground animation: within each gap the light passes from the ground line down through its
// three stripes to the next line, one family alone and two neighbours together in turn.
#include "game/ground_animation.h"

#include <array>
#include <cstddef>

#include "game/attributes.h"

namespace game {

namespace {

constexpr float kLit = 5;  // the colour of the horizon and the grid
constexpr float kDark = 0;

// Colours of the four ground attributes in each phase.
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
    for (std::size_t i = 0; i < kGroundAttributes.size(); ++i) {
      c.dispatch();
      c.screen().setPalette(kGroundAttributes[i], phase[i]);
    }
  }
}

}  // namespace game
