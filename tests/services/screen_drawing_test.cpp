// Lines, boxes and circles as they land on the 640 x 350 pixels: rounding, clipping, attributes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "screen_fixture.h"

namespace services::testing {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

using LineClipping = ScreenTest;

TEST_F(LineClipping, AGridLineFromLeftOfTheScreenShowsOnlyItsVisiblePart) {
  screen.drawLine({-320, 339}, {3, 260}, 10);

  const auto lit = litPixels(screen);
  // extentOf gives right = -1 for an empty list, so stop here with a clear failure if nothing was
  // drawn.
  ASSERT_FALSE(lit.empty());
  EXPECT_EQ(extentOf(lit).left, 0);
  EXPECT_EQ(extentOf(lit).right, 3);
  EXPECT_EQ(screen.pixel(3, 260), 10);
  // The slope is 79/323: one pixel per column, each within half a pixel of the true line.
  EXPECT_EQ(lit.size(), 4u);
  for (Pixel p : lit) {
    // At x = 0 the true line is at 339 - 320 * 79 / 323 = 260.73, so row 261 is the only one
    // within half a pixel.
    const double trueY = 339.0 + (p.x + 320.0) * (260.0 - 339.0) / 323.0;
    EXPECT_LE(std::abs(p.y - trueY), 0.5) << p.x;
  }
}

// A cut line is the same line: moved by whole pixels, every pixel that is on the screen both
// times stays the same.
struct ShiftedLine {
  Point from, to;
  int shiftX, shiftY;
};

class CutLineKeepsItsPixels : public ScreenTest,
                              public ::testing::WithParamInterface<ShiftedLine> {};

TEST_P(CutLineKeepsItsPixels, WhereverTheScreenEdgeCutsIt) {
  const ShiftedLine line = GetParam();
  // The second screen gets a host and clock of its own. They are declared before it because it
  // must be destroyed first.
  NullHost otherHost;
  EmulatedClock otherClock{otherHost};
  auto shifted = std::make_unique<Screen>(otherClock);
  // The fixture switches only its own screen to graphics mode, so this one needs the call too.
  shifted->setGraphicsMode();
  const auto dx = static_cast<float>(line.shiftX);
  const auto dy = static_cast<float>(line.shiftY);

  screen.drawLine(line.from, line.to, 7);
  shifted->drawLine({line.from.x + dx, line.from.y + dy}, {line.to.x + dx, line.to.y + dy}, 7);

  int compared = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const int sx = x + line.shiftX;
      const int sy = y + line.shiftY;
      // Only pixels on both screens can be compared. With a shift of 330 columns, x from 310 on
      // has no partner.
      if (sx < 0 || sx >= kScreenWidth || sy < 0 || sy >= kScreenHeight) continue;
      ASSERT_EQ(screen.pixel(x, y), shifted->pixel(sx, sy)) << x << "," << y;
      // Counts the lit pixels compared, so that two screens blank in their common part cannot
      // pass.
      compared += screen.pixel(x, y) != 0;
    }
  }
  EXPECT_GT(compared, 0);
}

// The shift decides where each copy is cut. The first line starts at x = -320 and loses its left
// part, while its copy starts at 10 and is whole. The steep line is cut in both copies, but at
// different points along its length.
INSTANTIATE_TEST_SUITE_P(
    GridLinesAndSteepLines, CutLineKeepsItsPixels,
    ::testing::Values(ShiftedLine{{-320, 339}, {3, 260}, 330, 0},       // the grid's leftmost line
                      ShiftedLine{{952, 339}, {637, 260}, -330, 0},     // and its rightmost
                      ShiftedLine{{100, -400}, {160, 300}, 0, 45},      // steep, from above the top
                      ShiftedLine{{-50, 400}, {700, -30}, 37, -21},     // crosses every edge
                      ShiftedLine{{630, 345}, {660, 360}, -40, -20}));  // leaves at the corner

// The two corner lines have bounding boxes that overlap the screen, so comparing end points with
// the edges cannot reject them. The first follows x + y = -5 and the second y = x - 640, which is
// at row -1 in column 639 and reaches row 0 only at column 640.
TEST_F(LineClipping, LinesWhollyOffTheScreenDrawNothing) {
  const struct {
    Point from, to;
  } offScreen[] = {
      {{0, 350}, {639, 350}},     // the row just below the screen
      {{0, 351.5F}, {639, 420}},  // further below
      {{-10, -5}, {-1, -100}},    // left and above
      {{640, 0}, {900, 349}},     // right
      {{-10, 5}, {5, -10}},       // passes by the top left corner
      {{635, -5}, {650, 10}},     // passes by the top right corner
      {{-kInfinity, -3}, {kInfinity, -3}},
  };
  for (const auto& line : offScreen) {
    // The screen is not cleared between lines, so one stray pixel also fails the lines after it.
    // The first failure names the culprit.
    screen.drawLine(line.from, line.to, 15);
    EXPECT_TRUE(litPixels(screen).empty()) << line.from.x << "," << line.from.y;
  }
}

TEST_F(LineClipping, LinesOfHugeOrInfiniteReachStillDrawTheirVisiblePart) {
  // Both ends are infinite, so the visible part cannot come from plain interpolation: minus
  // infinity plus a share of an infinite width gives no usable number.
  screen.drawLine({-kInfinity, 100}, {kInfinity, 100}, 4);
  screen.drawLine({300, -1e30F}, {300, 1e30F}, 5);

  const auto lit = litPixels(screen);
  // 640 pixels across and 350 down, less one because both lines pass through (300, 100): 989.
  EXPECT_EQ(lit.size(), static_cast<std::size_t>(kScreenWidth + kScreenHeight - 1));
  EXPECT_EQ(screen.pixel(0, 100), 4);
  EXPECT_EQ(screen.pixel(639, 100), 4);
  EXPECT_EQ(screen.pixel(300, 0), 5);
  EXPECT_EQ(screen.pixel(300, 349), 5);
}

TEST_F(LineClipping, ALineHasBothEndPointsAndNoGaps) {
  screen.drawLine({10, 40}, {30, 10}, 3);

  const auto lit = litPixels(screen);
  EXPECT_EQ(screen.pixel(10, 40), 3);
  EXPECT_EQ(screen.pixel(30, 10), 3);
  EXPECT_EQ(lit.size(), 31u);  // steep: one pixel for each of the 31 rows
  // Extent lists left, right, top, bottom: columns 10 to 30, rows 10 to 40.
  EXPECT_EQ(extentOf(lit), (Extent{10, 30, 10, 40}));
}

TEST_F(LineClipping, APointIsALineOfOnePixel) {
  // The length is zero, so there is no slope to divide out, yet the point must still be lit.
  screen.drawLine({5, 6}, {5, 6}, 2);
  EXPECT_EQ(litPixels(screen), (std::vector<Pixel>{{5, 6}}));
}

struct Rounding {
  float given;
  int pixel;
};

// Each value runs through both tests below, as a row and as a column, so the two axes must round
// alike.
class HalvesToEven : public ScreenTest, public ::testing::WithParamInterface<Rounding> {};

TEST_P(HalvesToEven, AHorizontalLineLandsOnTheRoundedRow) {
  screen.drawLine({0, GetParam().given}, {20, GetParam().given}, 1);
  const auto lit = litPixels(screen);
  ASSERT_FALSE(lit.empty());
  EXPECT_EQ(extentOf(lit).top, GetParam().pixel);
  EXPECT_EQ(extentOf(lit).bottom, GetParam().pixel);
}

TEST_P(HalvesToEven, AVerticalLineLandsOnTheRoundedColumn) {
  screen.drawLine({GetParam().given, 0}, {GetParam().given, 20}, 1);
  const auto lit = litPixels(screen);
  ASSERT_FALSE(lit.empty());
  EXPECT_EQ(extentOf(lit).left, GetParam().pixel);
  EXPECT_EQ(extentOf(lit).right, GetParam().pixel);
}

// A half goes to the even neighbour: 262.5 down to 262 but 263.5 up to 264. Rounding halves up
// would give 263 for the first. -0.5 becomes 0, so that line is still on the screen, in its first
// row or column.
INSTANTIATE_TEST_SUITE_P(Coordinates, HalvesToEven,
                         ::testing::Values(Rounding{262.5F, 262}, Rounding{263.5F, 264},
                                           Rounding{263.75F, 264}, Rounding{263.25F, 263},
                                           Rounding{2.5F, 2}, Rounding{3.5F, 4}, Rounding{0.5F, 0},
                                           Rounding{-0.5F, 0}));

using Boxes = ScreenTest;

TEST_F(Boxes, TheGroundBandFillsRows330To349WhicheverCornerComesFirst) {
  const struct {
    Point corner1, corner2;
  } orders[] = {{{0, 330}, {639, 350}},
                {{639, 350}, {0, 330}},
                {{0, 350}, {639, 330}},
                {{639, 330}, {0, 350}}};
  for (const auto& box : orders) {
    // Fills the whole screen again for each order, so that the band from the previous round is
    // gone and attribute 0 must really overwrite something.
    screen.fillBox({0, 0}, {639, 349}, 6);
    screen.fillBox(box.corner1, box.corner2, 0);
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x : {0, 320, 639}) {
        // The band's lower corner is at 350, one row below the screen, so it is cut at row 349 and
        // covers 20 rows.
        ASSERT_EQ(screen.pixel(x, y), y >= 330 ? 0 : 6) << x << "," << y;
      }
    }
  }
}

TEST_F(Boxes, AFilledBoxIncludesItsEdgesAndIsClampedToTheScreen) {
  // The value -1e30 does not fit an int, so it has to be limited before it is converted. What
  // remains is columns 0 to 10 and rows 0 to 4, 55 pixels.
  screen.fillBox({-50, -1e30F}, {10.5F, 4}, 9);  // 10.5 rounds to 10
  EXPECT_EQ(extentOf(litPixels(screen)), (Extent{0, 10, 0, 4}));
  EXPECT_EQ(litPixels(screen).size(), 11u * 5u);
}

TEST_F(Boxes, AFilledBoxWhollyOffTheScreenDrawsNothing) {
  // These boxes begin just past an edge. Clamping their corners without first testing for overlap
  // would paint row 349 for this one and column 0 for the next.
  screen.fillBox({0, 350}, {639, 400}, 9);
  screen.fillBox({-20, 0}, {-1, 349}, 9);
  EXPECT_TRUE(litPixels(screen).empty());
}

TEST_F(Boxes, AnOutlinedBoxHasItsFourEdgesOnly) {
  // The lower right corner comes first, so the outline has to sort its corners as the filled box
  // does.
  screen.drawBox({30, 40}, {10, 20}, 10);

  EXPECT_EQ(extentOf(litPixels(screen)), (Extent{10, 30, 20, 40}));
  // Two rows of 21 pixels, and two sides of 19 because the corners already belong to the rows: 80
  // in all.
  EXPECT_EQ(litPixels(screen).size(), 2u * 21u + 2u * 19u);
  for (int i = 10; i <= 30; ++i) {
    EXPECT_EQ(screen.pixel(i, 20), 10);
    EXPECT_EQ(screen.pixel(i, 40), 10);
  }
  for (int y = 20; y <= 40; ++y) {
    EXPECT_EQ(screen.pixel(10, y), 10);
    EXPECT_EQ(screen.pixel(30, y), 10);
  }
  EXPECT_EQ(screen.pixel(20, 30), 0);
}

TEST_F(Boxes, TheSkyFrameRunsAlongTheScreensEdges) {
  screen.drawBox({0, 20}, {639, 330}, 10);
  EXPECT_EQ(screen.pixel(0, 20), 10);
  EXPECT_EQ(screen.pixel(639, 330), 10);
  EXPECT_EQ(screen.pixel(0, 175), 10);
  EXPECT_EQ(screen.pixel(639, 175), 10);
  // Rows 20 to 330 are 311 rows. Without the two corner rows, 309 remain for each side.
  EXPECT_EQ(litPixels(screen).size(), 2u * 640u + 2u * 309u);
}

struct AttributeCase {
  float given;
  int drawn;
};

class DrawingAttributes : public ScreenTest, public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(DrawingAttributes, AreRoundedAndHeldAt15) {
  // One shape of each kind at a place of its own, since a line, a box and a circle must all treat
  // the attribute alike. The circle of radius 0 is a single pixel.
  screen.drawLine({1, 1}, {1, 1}, GetParam().given);
  screen.fillBox({3, 3}, {4, 4}, GetParam().given);
  screen.drawCircle({100, 100}, 0, GetParam().given);
  EXPECT_EQ(screen.pixel(1, 1), GetParam().drawn);
  EXPECT_EQ(screen.pixel(4, 4), GetParam().drawn);
  EXPECT_EQ(screen.pixel(100, 100), GetParam().drawn);
}

// Large and infinite values are held at 15 rather than wrapped: 16 gives 15, not 0. Halves go to
// the even number here too, so 14.5 and 13.5 both give 14.
INSTANTIATE_TEST_SUITE_P(Table, DrawingAttributes,
                         ::testing::Values(AttributeCase{15, 15}, AttributeCase{16, 15},
                                           AttributeCase{255, 15}, AttributeCase{1e30F, 15},
                                           AttributeCase{kInfinity, 15}, AttributeCase{14.5F, 14},
                                           AttributeCase{13.5F, 14}, AttributeCase{-0.5F, 0},
                                           AttributeCase{9.4F, 9}));

// How far the outline reaches from its centre, in columns and in rows, for a given radius.
struct CircleCase {
  float radius;
  int across;
  int down;
};

class CircleSqueeze : public ScreenTest, public ::testing::WithParamInterface<CircleCase> {};

TEST_P(CircleSqueeze, ReachesTheRadiusAcrossAndLessDown) {
  const CircleCase circle = GetParam();
  screen.drawCircle({320, 175}, circle.radius, 9);

  const auto lit = litPixels(screen);
  EXPECT_EQ(extentOf(lit), (Extent{320 - circle.across, 320 + circle.across, 175 - circle.down,
                                   175 + circle.down}));
  // An outline, the same on each side of the centre.
  if (circle.across > 0) {
    // Skipped for radius 0, where the centre is the whole circle.
    EXPECT_EQ(screen.pixel(320, 175), 0);
  }
  for (Pixel p : lit) {
    // Mirrors the pixel about the centre: 640 is twice 320, and 350 below is twice 175.
    EXPECT_EQ(screen.pixel(640 - p.x, p.y), 9);
    EXPECT_EQ(screen.pixel(p.x, 350 - p.y), 9);
  }
}

// The reach down is (187 * radius + 128) / 256 in whole numbers: radius 100 gives 18828 / 256, so
// 73. A radius of 2.5 is first rounded to 2, which gives 502 / 256, so 1.
INSTANTIATE_TEST_SUITE_P(Radii, CircleSqueeze,
                         ::testing::Values(CircleCase{5, 5, 4}, CircleCase{15, 15, 11},
                                           CircleCase{16, 16, 12}, CircleCase{1, 1, 1},
                                           CircleCase{0, 0, 0}, CircleCase{2.5F, 2, 1},
                                           CircleCase{100, 100, 73}));

using Circles = ScreenTest;

TEST_F(Circles, TheRadius5MissileIsAClosedRing) {
  screen.drawCircle({100, 100}, 5, 9);
  // Every lit pixel touches two others: the outline has no gap.
  for (Pixel p : litPixels(screen)) {
    int neighbours = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        // Looks at the eight pixels around this one and leaves out the pixel itself. The ring is
        // far from the edges, so they are all on the screen.
        if ((dx != 0 || dy != 0) && screen.pixel(p.x + dx, p.y + dy) == 9) ++neighbours;
      }
    }
    EXPECT_GE(neighbours, 2) << p.x << "," << p.y;
  }
  // Erasing is drawing again in attribute 0.
  screen.drawCircle({100, 100}, 5, 0);
  // Holds only if both calls choose exactly the same pixels, whatever the attribute.
  EXPECT_TRUE(litPixels(screen).empty());
}

TEST_F(Circles, AreClippedToTheScreen) {
  screen.drawCircle({0, 0}, 10, 11);
  EXPECT_EQ(screen.pixel(10, 0), 11);
  EXPECT_EQ(screen.pixel(0, 7), 11);
  // Only the quarter to the right of and below the centre is visible: 10 columns across, and (1870
  // + 128) / 256 = 7 rows down.
  EXPECT_EQ(extentOf(litPixels(screen)), (Extent{0, 10, 0, 7}));

  screen.clearScreen();
  // The centre lies so far outside the int range that even the largest radius tested cannot bring
  // the outline back to the screen.
  screen.drawCircle({-1e30F, 1e30F}, 32767, 11);
  screen.drawCircle({kInfinity, 20}, 3, 11);
  EXPECT_TRUE(litPixels(screen).empty());
}

TEST_F(Circles, TheLargestRadiusDrawsItsVisibleArc) {
  // The centre is at row -23760, and the lowest point of the circle is 23935 rows further down, at
  // row 175. Nothing may be lit below that row.
  screen.drawCircle({320, 175 - 23935}, 32767, 12);  // (187 * 32767 + 128) / 256 is 23935
  EXPECT_EQ(screen.pixel(320, 175), 12);
  EXPECT_EQ(extentOf(litPixels(screen)).bottom, 175);
}

}  // namespace
}  // namespace services::testing
