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

// The largest 4:3 picture centred in an output of the given size in pixels. Where a whole
// multiple of the 350 rows fits, the height is that multiple, so that every row is equally
// thick; a smaller output gets the picture scaled down to fit.
PictureRect fitPicture(int outputWidth, int outputHeight);

struct WindowSize {
  int width = 0;
  int height = 0;
  friend constexpr bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The window's size at start for a desktop whose usable area is given: the picture at twice the
// screen's rows, or once where that would not fit with room for the window's frame.
WindowSize initialWindowSize(int usableWidth, int usableHeight);

}  // namespace host::common
