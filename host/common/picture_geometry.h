// Where the 4:3 picture of the 640 x 350 screen stands in a window, and the window's first size.
#pragma once

#include "services/screen.h"

namespace host::common {

// The monitors of the day showed the 640 x 350 mode on a 4:3 tube, so a pixel is 1.37 times as
// tall as it is wide and the game's circles look round.
inline constexpr int kPictureAspectWidth = 4;
inline constexpr int kPictureAspectHeight = 3;

struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend constexpr bool operator==(const PictureRect&, const PictureRect&) = default;
};

// The largest 4:3 picture centred in an output of the given size in pixels (on a HiDPI display,
// the window's size times its scale); the rest is letterbox.
PictureRect fitPicture(int outputWidth, int outputHeight);

// The largest whole factors by which the 640 x 350 screen fits in the picture each way, at least
// 1: a GPU scales the screen by them with the nearest pixel first, then smoothly by the rest, so
// that only the edges between pixels soften.
struct PrescaleFactors {
  int columns = 1;
  int rows = 1;
  friend constexpr bool operator==(const PrescaleFactors&, const PrescaleFactors&) = default;
};
PrescaleFactors prescaleFor(const PictureRect& picture);

struct WindowSize {
  int width = 0;
  int height = 0;
  friend constexpr bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The window's size at start for a desktop whose usable area is given: the picture at twice the
// screen's rows, or once where that would not fit with room for the window's frame.
WindowSize initialWindowSize(int usableWidth, int usableHeight);

}  // namespace host::common
