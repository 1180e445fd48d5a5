// The scene and the title as the player sees them, pixel for pixel, and the palette of play.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game/flow.h"
#include "game_run.h"

namespace game::testing {
namespace {

// The scene during the first title wait, before any key.
const GameRun& titleRun() {
  static const GameRun run(KeyScript{}, sec(0.8));
  return run;
}

// Pixel rows of the ground lines (attribute 1) and of the stripes at one, two and three quarters
// of each gap (attributes 2, 3, 4) that stay visible above the ground band.
std::map<int, int> groundRows() {
  std::map<int, int> attributeOfRow;
  for (int y : {260, 265, 271, 277, 285, 294, 305, 318})
    attributeOfRow[y] = 1;
  for (int y : {261, 266, 272, 279, 287, 297, 308, 323})
    attributeOfRow[y] = 2;
  for (int y : {262, 268, 274, 281, 289, 299, 312, 327})
    attributeOfRow[y] = 3;
  for (int y : {264, 269, 276, 283, 292, 302, 315})
    attributeOfRow[y] = 4;
  return attributeOfRow;
}

TEST(Scene, GroundRowsHoldTheirLineOrStripeAndOtherwiseOnlyTheGrid) {
  const services::Screen& screen = titleRun().screen();
  const std::map<int, int> rows = groundRows();
  for (int y = 260; y <= 329; ++y) {
    const auto found = rows.find(y);
    std::set<int> seen;
    for (int x = 1; x <= 638; ++x)
      seen.insert(screen.pixel(x, y));
    std::set<int> allowed = {0, 5};
    if (found != rows.end()) {
      allowed.insert(found->second);
      // The grid crosses every row; the line still covers most of it.
      EXPECT_GT(countPixels(screen, 1, y, 638, y, found->second), 320) << "row " << y;
    }
    for (int attribute : seen)
      EXPECT_TRUE(allowed.count(attribute)) << "row " << y << " has attribute " << attribute;
  }
}

TEST(Scene, HorizonFrameBandAndEmptySky) {
  const services::Screen& screen = titleRun().screen();
  EXPECT_EQ(countPixels(screen, 1, 259, 638, 259, 5), 638) << "horizon, inside the frame";
  EXPECT_EQ(countPixels(screen, 0, 20, 639, 20, 10), 640) << "frame top";
  EXPECT_EQ(countPixels(screen, 0, 330, 639, 330, 10), 640) << "frame bottom";
  EXPECT_EQ(countPixels(screen, 0, 20, 0, 330, 10), 311) << "frame left";
  EXPECT_EQ(countPixels(screen, 639, 20, 639, 330, 10), 311) << "frame right";
  EXPECT_EQ(countPixels(screen, 0, 331, 639, 335, 0), 640 * 5) << "band above the text row";
  EXPECT_EQ(countPixels(screen, 0, 14, 639, 19, 0), 640 * 6) << "between title and frame";
  // The sky holds the cursor box alone, 7 x 5 around (320, 75).
  EXPECT_EQ(countPixels(screen, 317, 73, 323, 77, 14), 35);
  EXPECT_EQ(countPixels(screen, 1, 21, 638, 258, 0), 638 * 238 - 35);
}

TEST(Scene, GroundLinePositionsAreTheSinglePrecisionSums) {
  const std::array<float, 11> expected = {260.0f,      265.0f,      270.639008f, 277.121216f,
                                          284.716003f, 293.778870f, 304.778870f, 318.334961f,
                                          335.263763f, 356.642944f, 383.894409f};
  const auto& lines = titleRun().state().groundLineY;
  for (std::size_t k = 0; k < lines.size(); ++k)
    EXPECT_EQ(lines[k], expected[k]) << "k = " << k;  // exact: each is one rounding of y0 + o
}

TEST(Scene, PaletteWhileTheTitleShowsIsTheDefaultWithTextInColourFour) {
  services::Palette expected;
  expected.colourOf[15] = 4;
  EXPECT_EQ(titleRun().screen().palette(), expected);
}

TEST(Title, EachScreenShowsItsTextInItsColumns) {
  KeyScript keys;
  keys.press(sec(1.0), "space").press(sec(2.0), "space");
  std::vector<std::vector<std::uint8_t>> shots;
  GameRun run(keys, sec(2.5), host::headless::kNoonHundredths,
              [&](const host::headless::Simulation& s) {
                const EmulatedNs at[] = {sec(0.9), sec(1.9), sec(2.4)};
                if (shots.size() < 3 && s.nowNs() >= at[shots.size()])
                  shots.emplace_back(s.screen().pixels().begin(), s.screen().pixels().end());
              });
  ASSERT_EQ(shots.size(), 3u);
  const auto blanks = [](std::size_t n) { return std::string(n, ' '); };
  EXPECT_TRUE(showsText(shots[0], 1, 1, blanks(26) + "CONTINENTAL INTERCEPT SHIELD" + blanks(26)));
  EXPECT_TRUE(showsText(shots[0], 25, 1, blanks(27) + "PRESS <ANY KEY> TO CONTINUE" + blanks(26)));
  EXPECT_TRUE(showsText(shots[1], 1, 1, blanks(31) + "by Corvin Halbrook" + blanks(31)));
  EXPECT_TRUE(showsText(shots[2], 1, 1, blanks(4) + std::string(kInstructionsText) + blanks(5)));
  // The game's first status line has replaced the title's prompt on row 25, cell for cell.
  EXPECT_TRUE(showsText(shots[2], 25, 1,
                        "         PEOPLE LEFT IN U.S. = 40 MILLION   MISSILES DESTROYED = 0       "
                        "      "));
}

TEST(Play, PaletteGivesLasersAndMissileTheirColoursAndOneAnimationEndsInPhaseEight) {
  services::Palette atFirstPass, afterFirstAnimation;
  float missileYAtFirstPass = -1;
  bool firstStepSeen = false;
  GameRun run(titleSkipped(), sec(4.5), host::headless::kNoonHundredths,
              [&](const host::headless::Simulation& s) {
                if (missileYAtFirstPass < 0 && s.state().stepCount == 1) {
                  atFirstPass = s.screen().palette();
                  missileYAtFirstPass = s.state().missileY;
                }
                // The first missile step moves the missile right after the first 32 writes.
                if (!firstStepSeen && missileYAtFirstPass >= 0 &&
                    s.state().missileY != missileYAtFirstPass) {
                  firstStepSeen = true;
                  afterFirstAnimation = s.screen().palette();
                }
              });
  services::Palette expected;
  expected.colourOf[9] = 9;
  expected.colourOf[13] = 12;
  expected.colourOf[15] = 4;
  EXPECT_EQ(atFirstPass, expected);
  expected.colourOf[1] = 5;
  expected.colourOf[2] = 0;
  expected.colourOf[3] = 0;
  expected.colourOf[4] = 5;
  ASSERT_TRUE(firstStepSeen);
  EXPECT_EQ(afterFirstAnimation, expected);
}

}  // namespace
}  // namespace game::testing
