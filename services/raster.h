// Rasterising the display's shapes into the attribute screen: clipped lines, filled boxes and the
// squeezed circle. Everything here works on whole pixels; rounding happens before.
#pragma once

#include <cstdint>

#include "services/screen.h"

namespace services {

struct WholePoint {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

// The largest radius a circle may have; beyond it is "Overflow".
inline constexpr std::int64_t kLargestRadiusPx = 32767;

// The solid line from `from` to `to`, both end points included, restricted to the screen. The
// pixels drawn are exactly those of the whole line that lie on the screen, so a cut line is the
// same line; coordinates must lie within kFarthestCoordinatePx.
void rasterLine(ScreenPixels pixels, WholePoint from, WholePoint to, std::uint8_t attribute);

// The box spanned by two corners in any order, edges included, clamped to the screen.
void rasterFilledBox(ScreenPixels pixels, WholePoint corner1, WholePoint corner2,
                     std::uint8_t attribute);

// A circle's vertical offset: the display squeezes it by 187/256, rounded, so that a circle looks
// round on the 4:3 picture of 640 x 350 pixels.
constexpr std::int64_t squeezedVerticalOffset(std::int64_t offsetPx) {
  const std::int64_t magnitude = offsetPx < 0 ? -offsetPx : offsetPx;
  const std::int64_t squeezed = (187 * magnitude + 128) / 256;
  return offsetPx < 0 ? -squeezed : squeezed;
}

// The midpoint circle of `radius` (0 to kLargestRadiusPx) around `centre`, its vertical offsets
// squeezed, restricted to the screen. Radius 0 is the centre alone.
void rasterCircle(ScreenPixels pixels, WholePoint centre, std::int64_t radius,
                  std::uint8_t attribute);

}  // namespace services
