// The letterbox arithmetic: the largest 4:3 picture that fits, and its whole-factor prescale.
#include "host/common/picture_geometry.h"

#include <algorithm>

namespace host::common {

namespace {

constexpr int kRows = services::kScreenHeight;
// Room left around the window for its title bar and frame when choosing the size at start.
constexpr int kWindowFrameAllowancePx = 64;
constexpr int kLargestStartScale = 2;

// The width of a 4:3 picture `height` pixels tall, to the nearest pixel.
int widthForHeight(int height) {
  return (2 * height * kPictureAspectWidth + kPictureAspectHeight) / (2 * kPictureAspectHeight);
}

}  // namespace

PictureRect fitPicture(int outputWidth, int outputHeight) {
  if (outputWidth <= 0 || outputHeight <= 0) return {};
  // The tallest picture whose exact width, less its fraction, still fits: 933 x 700 is 4:3.
  const int height = std::max(
      1, std::min(outputHeight, (kPictureAspectHeight * outputWidth + kPictureAspectHeight - 1) /
                                    kPictureAspectWidth));
  const int width = std::clamp(widthForHeight(height), 1, outputWidth);
  return PictureRect{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

PrescaleFactors prescaleFor(const PictureRect& picture) {
  return PrescaleFactors{std::max(1, picture.width / services::kScreenWidth),
                         std::max(1, picture.height / kRows)};
}

WindowSize initialWindowSize(int usableWidth, int usableHeight) {
  const int roomWidth = usableWidth - kWindowFrameAllowancePx;
  const int roomHeight = usableHeight - kWindowFrameAllowancePx;
  for (int scale = kLargestStartScale; scale >= 1; --scale) {
    const int height = scale * kRows;
    const int width = widthForHeight(height);
    if (width <= roomWidth && height <= roomHeight) return WindowSize{width, height};
  }
  // A very small desktop: the largest 4:3 window that fits, whatever its rows look like.
  const PictureRect fitted = fitPicture(std::max(roomWidth, 1), std::max(roomHeight, 1));
  return WindowSize{fitted.width, fitted.height};
}

}  // namespace host::common
