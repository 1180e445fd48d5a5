// The attributes the game draws in, named for what they show; the palette gives their colours.
// Singles, as every drawing and palette call takes them; the sky and every erasure are in the
// display's own background attribute, and text in its text attribute.
#pragma once

#include <array>

#include "services/palette.h"

namespace game {

using services::kBackgroundAttribute;
using services::kTextAttribute;

// The ground lines, and the stripes at one, two and three quarters of each gap between them:
// the ground animation lights them through the palette alone.
inline constexpr float kGroundLineAttribute = 1;
inline constexpr float kQuarterStripeAttribute = 2;
inline constexpr float kHalfStripeAttribute = 3;
inline constexpr float kThreeQuarterStripeAttribute = 4;
inline constexpr std::array<float, 4> kGroundAttributes = {
    kGroundLineAttribute, kQuarterStripeAttribute, kHalfStripeAttribute,
    kThreeQuarterStripeAttribute};
inline constexpr float kHorizonAttribute = 5;  // the horizon and the grid
inline constexpr float kMissileAttribute = 9;
inline constexpr float kFrameAttribute = 10;  // the sky's frame
inline constexpr float kInnerRingAttribute = 11;
inline constexpr float kBeamAttribute = 13;
inline constexpr float kCursorAttribute = 14;
inline constexpr float kOuterRingAttribute = 14;

}  // namespace game
