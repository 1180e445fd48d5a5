// Clipped Bresenham lines, clamped boxes and squeezed midpoint circles on the attribute screen.
#include "services/raster.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace services {
namespace {

void plotIfVisible(ScreenPixels pixels, std::int64_t x, std::int64_t y, std::uint8_t attribute) {
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
  pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = attribute;
}

// A line walked along its major axis: pixel i (0 to majorLength) lies at major coordinate
// majorStart + i and minor coordinate minorStart + minorSign * minorOffset(i), where minorOffset
// rounds i * minorLength / majorLength to the nearest, halves away from the start.
struct MajorAxisWalk {
  std::int64_t majorStart;
  std::int64_t minorStart;
  std::int64_t majorLength;  // > 0
  std::int64_t minorLength;  // 0 to majorLength
  std::int64_t minorSign;    // +1 or -1

  std::int64_t minorOffset(std::int64_t i) const {
    return (2 * i * minorLength + majorLength) / (2 * majorLength);
  }

  // The first step whose minor offset is at least `offset` (majorLength + 1 if there is none):
  // the offset never decreases along the walk.
  std::int64_t firstStepReaching(std::int64_t offset) const {
    std::int64_t low = 0;
    std::int64_t high = majorLength + 1;
    while (low < high) {
      const std::int64_t middle = low + (high - low) / 2;
      if (minorOffset(middle) >= offset) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return low;
  }
};

// Walks the steps of `walk` whose pixels lie within major 0..majorLimit-1 and minor
// 0..minorLimit-1, handing each to plot(major, minor), from the error term of Bresenham's method.
template <class Plot>
void walkVisibleSteps(const MajorAxisWalk& walk, std::int64_t majorLimit, std::int64_t minorLimit,
                      Plot plot) {
  std::int64_t first = std::max<std::int64_t>(0, -walk.majorStart);
  std::int64_t last = std::min(walk.majorLength, majorLimit - 1 - walk.majorStart);
  // The minor offsets that keep the minor coordinate on the screen.
  const std::int64_t lowestOffset =
      walk.minorSign > 0 ? -walk.minorStart : walk.minorStart - (minorLimit - 1);
  const std::int64_t highestOffset =
      walk.minorSign > 0 ? minorLimit - 1 - walk.minorStart : walk.minorStart;
  first = std::max(first, walk.firstStepReaching(lowestOffset));
  last = std::min(last, walk.firstStepReaching(highestOffset + 1) - 1);
  if (first > last) return;

  const std::int64_t denominator = 2 * walk.majorLength;
  const std::int64_t numerator = 2 * first * walk.minorLength + walk.majorLength;
  std::int64_t offset = numerator / denominator;
  std::int64_t remainder = numerator % denominator;
  for (std::int64_t i = first; i <= last; ++i) {
    plot(walk.majorStart + i, walk.minorStart + walk.minorSign * offset);
    remainder += 2 * walk.minorLength;
    if (remainder >= denominator) {
      remainder -= denominator;
      ++offset;
    }
  }
}

}  // namespace

void rasterLine(ScreenPixels pixels, WholePoint from, WholePoint to, std::uint8_t attribute) {
  const bool alongX = std::abs(to.x - from.x) >= std::abs(to.y - from.y);
  // Walk towards the larger major coordinate, so that a line is the same whichever end comes first.
  if ((alongX && to.x < from.x) || (!alongX && to.y < from.y)) std::swap(from, to);
  if (from.x == to.x && from.y == to.y) {
    plotIfVisible(pixels, from.x, from.y, attribute);
    return;
  }
  auto plotAt = [&](std::int64_t x, std::int64_t y) { plotIfVisible(pixels, x, y, attribute); };
  if (alongX) {
    const std::int64_t dy = to.y - from.y;
    walkVisibleSteps(MajorAxisWalk{from.x, from.y, to.x - from.x, std::abs(dy), dy < 0 ? -1 : 1},
                     kScreenWidth, kScreenHeight, plotAt);
  } else {
    const std::int64_t dx = to.x - from.x;
    walkVisibleSteps(MajorAxisWalk{from.y, from.x, to.y - from.y, std::abs(dx), dx < 0 ? -1 : 1},
                     kScreenHeight, kScreenWidth,
                     [&](std::int64_t y, std::int64_t x) { plotAt(x, y); });
  }
}

void rasterFilledBox(ScreenPixels pixels, WholePoint corner1, WholePoint corner2,
                     std::uint8_t attribute) {
  const std::int64_t left = std::max<std::int64_t>(std::min(corner1.x, corner2.x), 0);
  const std::int64_t right =
      std::min<std::int64_t>(std::max(corner1.x, corner2.x), kScreenWidth - 1);
  const std::int64_t top = std::max<std::int64_t>(std::min(corner1.y, corner2.y), 0);
  const std::int64_t bottom =
      std::min<std::int64_t>(std::max(corner1.y, corner2.y), kScreenHeight - 1);
  if (left > right || top > bottom) return;
  for (std::int64_t y = top; y <= bottom; ++y) {
    const auto rowStart = pixels.begin() + y * kScreenWidth;
    std::fill(rowStart + left, rowStart + right + 1, attribute);
  }
}

void rasterCircle(ScreenPixels pixels, WholePoint centre, std::int64_t radius,
                  std::uint8_t attribute) {
  const std::int64_t reachDown = squeezedVerticalOffset(radius);
  if (centre.x + radius < 0 || centre.x - radius >= kScreenWidth || centre.y + reachDown < 0 ||
      centre.y - reachDown >= kScreenHeight) {
    return;
  }
  auto plotOffsets = [&](std::int64_t across, std::int64_t down) {
    const std::int64_t squeezed = squeezedVerticalOffset(down);
    plotIfVisible(pixels, centre.x + across, centre.y + squeezed, attribute);
    plotIfVisible(pixels, centre.x - across, centre.y + squeezed, attribute);
    plotIfVisible(pixels, centre.x + across, centre.y - squeezed, attribute);
    plotIfVisible(pixels, centre.x - across, centre.y - squeezed, attribute);
  };
  // One octant by the midpoint method, mirrored into the other seven.
  std::int64_t x = radius;
  std::int64_t y = 0;
  std::int64_t error = 1 - radius;
  while (x >= y) {
    plotOffsets(x, y);
    plotOffsets(y, x);
    ++y;
    if (error < 0) {
      error += 2 * y + 1;
    } else {
      --x;
      error += 2 * (y - x) + 1;
    }
  }
}

}  // namespace services
