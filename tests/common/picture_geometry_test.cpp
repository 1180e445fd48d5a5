#include "host/common/picture_geometry.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace host::common {
namespace {

TEST(PictureGeometry, PictureIsFourByThreeAtWholeRowMultiplesCentred) {
  struct Case {
    int outputWidth, outputHeight;
    PictureRect expected;
  };
  const Case cases[] = {
      {933, 700, {0, 0, 933, 700}},         // the window as it opens: exactly twice the rows
      {1280, 960, {173, 130, 933, 700}},    // 960 rows hold two multiples of 350, not three
      {1920, 1080, {260, 15, 1400, 1050}},  // full HD: three
      {3840, 2160, {520, 30, 2800, 2100}},  // 4K, or HiDPI output: six
      {1866, 1400, {0, 0, 1866, 1400}},     // the opening window on a 2x HiDPI output: four
      {932, 700, {232, 175, 467, 350}},     // one pixel too narrow for two multiples
      {467, 350, {0, 0, 467, 350}},
      {2000, 500, {766, 75, 467, 350}},  // wide and low: rows decide
      {400, 300, {0, 0, 400, 300}},      // smaller than the screen: scaled down to fit
      {300, 600, {0, 187, 300, 225}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.outputWidth << " x " << c.outputHeight);
    EXPECT_EQ(fitPicture(c.outputWidth, c.outputHeight), c.expected);
  }
}

TEST(PictureGeometry, EveryOutputSizeGetsEqualRowsAndTheRightShape) {
  for (int width = 100; width <= 2600; width += 37) {
    for (int height = 100; height <= 1600; height += 29) {
      const PictureRect p = fitPicture(width, height);
      SCOPED_TRACE(testing::Message() << width << " x " << height);
      ASSERT_LE(p.x + p.width, width);
      ASSERT_LE(p.y + p.height, height);
      ASSERT_LE(std::abs(2 * p.x + p.width - width), 1);
      ASSERT_LE(std::abs(2 * p.y + p.height - height), 1);
      // Within a pixel or two of 4:3.
      ASSERT_LE(std::abs(3 * p.width - 4 * p.height), 5);
      if (p.height >= services::kScreenHeight) {
        ASSERT_EQ(p.height % services::kScreenHeight, 0);
        // ...and the largest such multiple: one more would not fit.
        const int next = p.height + services::kScreenHeight;
        ASSERT_TRUE(next > height || 4 * next > 3 * width + 2);
      }
    }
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
