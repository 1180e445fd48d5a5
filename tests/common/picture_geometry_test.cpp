#include "host/common/picture_geometry.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace host::common {
namespace {

// Window sizes in points and the display's scale: the picture in the output's pixels.
TEST(PictureGeometry, TheLargestFourByThreePictureFitsCentred) {
  struct Case {
    int windowWidth, windowHeight, scale;
    PictureRect expected;
  };
  const Case cases[] = {
      {933, 700, 1, {0, 0, 933, 700}},        // the window as it opens
      {1280, 960, 1, {0, 0, 1280, 960}},      // 4:3 fills it whole
      {1600, 900, 1, {200, 0, 1200, 900}},    // wide: bars left and right
      {1200, 500, 1, {266, 0, 667, 500}},     // wide and low
      {1920, 1080, 1, {240, 0, 1440, 1080}},  // a maximised window on a full HD desktop
      {1920, 1017, 1, {282, 0, 1356, 1017}},  // ...less a panel
      {933, 700, 2, {0, 0, 1866, 1400}},      // the opening window on a 2x HiDPI display
      {1920, 1080, 2, {480, 0, 2880, 2160}},  // 4K at 2x
      {1000, 1000, 1, {0, 125, 1000, 750}},   // tall: bars above and below
      {400, 300, 1, {0, 0, 400, 300}},        // smaller than the screen: scaled down to fit
      {300, 600, 1, {0, 187, 300, 225}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.windowWidth << " x " << c.windowHeight << " at " << c.scale << "x");
    EXPECT_EQ(fitPicture(c.windowWidth * c.scale, c.windowHeight * c.scale), c.expected);
  }
}

TEST(PictureGeometry, EveryOutputSizeGetsTheLargestFourByThreeCentred) {
  for (int width = 100; width <= 2600; width += 37) {
    for (int height = 100; height <= 1600; height += 29) {
      const PictureRect p = fitPicture(width, height);
      SCOPED_TRACE(testing::Message() << width << " x " << height);
      ASSERT_LE(p.x + p.width, width);
      ASSERT_LE(p.y + p.height, height);
      ASSERT_LE(std::abs(2 * p.x + p.width - width), 1);
      ASSERT_LE(std::abs(2 * p.y + p.height - height), 1);
      // Within a pixel or two of 4:3, and touching the output's sides or its top and bottom.
      ASSERT_LE(std::abs(3 * p.width - 4 * p.height), 5);
      ASSERT_TRUE(p.width >= width - 1 || p.height == height);
    }
  }
}

TEST(PictureGeometry, ThePrescaleIsTheLargestWholeFactorEachWay) {
  struct Case {
    PictureRect picture;
    PrescaleFactors expected;
  };
  const Case cases[] = {
      {{0, 0, 1280, 960}, {2, 2}},   // 2 x 2.74: two rows each, the rest smooth
      {{0, 0, 1440, 1080}, {2, 3}},  // 2.25 x 3.09
      {{0, 0, 933, 700}, {1, 2}},    // exactly twice the rows
      {{0, 0, 2880, 2160}, {4, 6}},
      {{0, 0, 400, 300}, {1, 1}},  // smaller than the screen: smooth scaling alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picture.width << " x " << c.picture.height);
    EXPECT_EQ(prescaleFor(c.picture), c.expected);
  }
}

TEST(PictureGeometry, WindowOpensAtTwiceTheRowsWhereTheDesktopHasRoom) {
  EXPECT_EQ(initialWindowSize(1920, 1050), (WindowSize{933, 700}));
  EXPECT_EQ(initialWindowSize(1280, 1024), (WindowSize{933, 700}));
  EXPECT_EQ(initialWindowSize(1024, 738), (WindowSize{467, 350}));
  EXPECT_EQ(initialWindowSize(800, 600), (WindowSize{467, 350}));
  const WindowSize tiny = initialWindowSize(480, 360);
  EXPECT_LE(tiny.width, 480);
  EXPECT_LE(tiny.height, 360);
  EXPECT_GT(tiny.height, 0);
}

}  // namespace
}  // namespace host::common
