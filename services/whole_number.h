// How the display reads the game's singles as whole numbers: to the nearest, halves to even, and
// never into an integer that cannot hold them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "services/palette.h"
#include "services/program_end.h"

namespace services {

// Coordinates beyond this many pixels from the origin are taken as lying at it. The game's lines
// reach no further than x = 952; the limit only keeps the raster arithmetic within 64 bits.
inline constexpr std::int64_t kFarthestCoordinatePx = std::int64_t{1} << 28;

// The nearest whole number, halves to even (std::nearbyint in the default rounding mode):
// 2.5 gives 2, 3.5 gives 4. NaN stays NaN.
inline double roundHalfToEven(float value) {
  return std::nearbyint(static_cast<double>(value));
}

// A whole value the service needs (attribute, row, column): NaN is "Illegal function call".
inline double wholeArgument(float value) {
  if (std::isnan(value)) failIllegalFunctionCall();
  return roundHalfToEven(value);
}

// A pixel coordinate, rounded and held within kFarthestCoordinatePx of the origin.
inline std::int64_t pixelCoordinate(float value) {
  const double whole = wholeArgument(value);
  const double limit = static_cast<double>(kFarthestCoordinatePx);
  return static_cast<std::int64_t>(std::clamp(whole, -limit, limit));
}

// A drawing attribute: negative is "Illegal function call", above 15 draws in 15.
inline std::uint8_t drawingAttribute(float value) {
  const double whole = wholeArgument(value);
  if (whole < 0) failIllegalFunctionCall();
  return static_cast<std::uint8_t>(std::min(whole, static_cast<double>(kAttributeCount - 1)));
}

}  // namespace services
