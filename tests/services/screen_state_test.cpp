// The screen's mode, palette, change counter, emulated time and the misuses that stop the program.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "screen_fixture.h"
#include "services/emulated_time.h"

namespace services::testing {
namespace {

// NaN compares false with every number, so a range check written as "below the low end or above
// the high end" lets it through. The misuse cases pass it to several calls to show that it is
// refused with an error.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The screen is built here rather than taken from ScreenTest, whose screen already has the mode
// on; there the same call would leave picture, palette and position alone, as the next test shows.
TEST(GraphicsMode, EnteringItBlanksTheScreenResetsThePaletteAndHomesTheText) {
  NullHost host;
  EmulatedClock clock{host};
  Screen screen{clock};
  // These calls work before the mode is on, and they give the later checks something to find
  // undone: lit pixels, attribute 3 on colour 40 and the position at row 7, column 9.
  screen.fillBox({0, 0}, {639, 349}, 12);
  screen.setPalette(3, 40);
  screen.locateText(7, 9);

  screen.setGraphicsMode();

  EXPECT_TRUE(screen.graphicsModeOn());
  EXPECT_TRUE(litPixels(screen).empty());
  EXPECT_EQ(screen.palette(), Palette{});
  EXPECT_EQ(screen.textRow(), 1);
  EXPECT_EQ(screen.textColumn(), 1);
}

TEST_F(ScreenTest, EnteringTheModeWhenItIsOnKeepsScreenPaletteAndPosition) {
  screen.fillBox({10, 10}, {20, 20}, 12);
  screen.setPalette(3, 40);
  screen.locateText(7, 9);

  screen.setGraphicsMode();

  EXPECT_EQ(screen.pixel(15, 15), 12);
  EXPECT_EQ(screen.palette().colourOf[3], 40);
  EXPECT_EQ(screen.textRow(), 7);
  EXPECT_EQ(screen.textColumn(), 9);
}

TEST_F(ScreenTest, ClearScreenBlanksEverythingAndHomesTheTextButKeepsThePalette) {
  screen.fillBox({0, 0}, {639, 349}, 12);
  screen.setPalette(13, 12);
  // This is the last cell of the grid, so both the row and the column have to move for the text to
  // be home again.
  screen.locateText(25, 80);
  screen.clearScreen();
  EXPECT_TRUE(litPixels(screen).empty());
  EXPECT_EQ(screen.palette().colourOf[13], 12);
  EXPECT_EQ(screen.textRow(), 1);
  EXPECT_EQ(screen.textColumn(), 1);
}

using PaletteWrites = ScreenTest;

TEST_F(PaletteWrites, StartFromTheDefaultColoursAndBorder) {
  // Indexed by attribute: 0-5 and 7 map to the colour of the same number, 6 maps to 20, and 8-15
  // map to the attribute plus 48, so 8 gives 56 and 15 gives 63.
  const std::array<std::uint8_t, 16> expected = {0,  1,  2,  3,  4,  5,  20, 7,
                                                 56, 57, 58, 59, 60, 61, 62, 63};
  EXPECT_EQ(screen.palette().colourOf, expected);
  EXPECT_EQ(screen.palette().borderColour, 0);
}

TEST_F(PaletteWrites, MapOneAttributeAndColourMinus1LeavesIt) {
  screen.setPalette(13, 12);
  screen.setPalette(13, -1);
  screen.setPalette(2.5F, 9);   // attribute 2
  screen.setPalette(3, 20.5F);  // colour 20
  // 63.4 rounds to 63, the highest colour and also the default of attribute 15, so the expected
  // palette below has no entry for it; the point is that the call is accepted.
  screen.setPalette(15, 63.4F);
  screen.setPalette(0, -1.4F);  // -1 too: nothing

  Palette expected;
  expected.colourOf[13] = 12;
  expected.colourOf[2] = 9;
  expected.colourOf[3] = 20;
  EXPECT_EQ(screen.palette(), expected);

  screen.resetPalette();
  EXPECT_EQ(screen.palette(), Palette{});
}

struct ColourCase {
  int colour;
  Rgb rgb;
};

class EgaColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(EgaColours, MixTwoThirdsAndOneThirdIntensities) {
  EXPECT_EQ(egaColourToRgb(GetParam().colour), GetParam().rgb);
}

// The low three bits add 0xAA to blue, green and red, the next three add 0x55 to the same
// channels. The single-bit cases pin each bit and the others check the sums: 20 is 16 + 4, so red
// is 0xAA and green 0x55, and 63 gives 0xAA + 0x55 = 0xFF in each channel.
INSTANTIATE_TEST_SUITE_P(
    SixBitEncoding, EgaColours,
    ::testing::Values(ColourCase{0, {0x00, 0x00, 0x00}}, ColourCase{1, {0x00, 0x00, 0xAA}},
                      ColourCase{2, {0x00, 0xAA, 0x00}}, ColourCase{4, {0xAA, 0x00, 0x00}},
                      ColourCase{8, {0x00, 0x00, 0x55}}, ColourCase{16, {0x00, 0x55, 0x00}},
                      ColourCase{32, {0x55, 0x00, 0x00}}, ColourCase{20, {0xAA, 0x55, 0x00}},
                      ColourCase{7, {0xAA, 0xAA, 0xAA}}, ColourCase{56, {0x55, 0x55, 0x55}},
                      ColourCase{12, {0xAA, 0x00, 0x55}}, ColourCase{63, {0xFF, 0xFF, 0xFF}}));

TEST_F(ScreenTest, TheChangeCounterMovesWithPixelsAndPaletteOnly) {
  // Tells only whether the counter differs after the call, not by how much, so a call may move it
  // more than once.
  auto changes = [this](const std::function<void()>& call) {
    const std::uint64_t before = screen.generation();
    call();
    return screen.generation() != before;
  };
  EXPECT_TRUE(changes([&] { screen.drawLine({0, 0}, {5, 5}, 3); }));
  EXPECT_TRUE(changes([&] { screen.drawBox({0, 0}, {5, 5}, 3); }));
  EXPECT_TRUE(changes([&] { screen.fillBox({0, 0}, {5, 5}, 3); }));
  EXPECT_TRUE(changes([&] { screen.drawCircle({9, 9}, 3, 3); }));
  EXPECT_TRUE(changes([&] { screen.setPalette(4, 33); }));
  EXPECT_TRUE(changes([&] { screen.resetPalette(); }));
  EXPECT_TRUE(changes([&] { screen.printText("A"); }));
  EXPECT_TRUE(changes([&] { screen.printNumber(4); }));
  // The text stands at column 5 after "A" and " 4 ", so this writes blanks over columns 5-19,
  // which are blank already. The counter moves because cells were written, even though no pixel
  // gets a new value.
  EXPECT_TRUE(changes([&] { screen.tabTo(20); }));
  EXPECT_TRUE(changes([&] { screen.clearScreen(); }));
  EXPECT_TRUE(changes([&] { screen.setKeyLabelLine(true); }));
  EXPECT_TRUE(changes([&] { screen.setKeyLabelLine(false); }));
  EXPECT_TRUE(changes([&] {
    screen.locateText(24, 1);
    screen.printLine("");  // scrolls
  }));
  EXPECT_FALSE(changes([&] { screen.locateText(3, 3); }));
}

struct TimedCall {
  std::string name;
  std::function<void(Screen&)> call;
  EmulatedNs costNs;
};

// The calls run in order on one screen, so each starts where the last one left the text. After "
// 40 " the position is column 5, so tabTo(4) ends the line and writes three blanks on the next;
// the line end itself is free. locateText(25, 1) has to come before the label line is switched on,
// which makes row 25 illegal.
TEST_F(ScreenTest, EachCallChargesItsEmulatedTime) {
  const TimedCall calls[] = {
      {"setPalette", [](Screen& s) { s.setPalette(13, 12); }, 2'000'000},
      {"setPalette -1", [](Screen& s) { s.setPalette(13, -1); }, 2'000'000},
      {"drawCircle",
       [](Screen& s) {
         s.drawCircle({100, 100}, 5, 9);
       },
       2'500'000},
      {"drawLine",
       [](Screen& s) {
         // The line starts left of the screen and still costs the same 250'000 ns as the box and
         // the fill: the charge does not depend on how many pixels are drawn.
         s.drawLine({-320, 339}, {3, 260}, 6);
       },
       250'000},
      {"drawBox",
       [](Screen& s) {
         s.drawBox({0, 20}, {639, 330}, 10);
       },
       250'000},
      {"fillBox",
       [](Screen& s) {
         s.fillBox({1, 21}, {638, 257}, 0);
       },
       250'000},
      {"printText", [](Screen& s) { s.printText("ABC"); }, 3 * 50'000},
      {"printText empty", [](Screen& s) { s.printText(""); }, 0},
      {"printLine", [](Screen& s) { s.printLine("AB"); }, 2 * 50'000},
      {"printNumber 40", [](Screen& s) { s.printNumber(40); }, 4 * 50'000},
      {"tabTo", [](Screen& s) { s.tabTo(4); }, 3 * 50'000},
      {"locateText", [](Screen& s) { s.locateText(25, 1); }, 5'000},
      {"clearScreen", [](Screen& s) { s.clearScreen(); }, 5'000},
      {"resetPalette", [](Screen& s) { s.resetPalette(); }, 5'000},
      {"setGraphicsMode", [](Screen& s) { s.setGraphicsMode(); }, 5'000},
      {"setKeyLabelLine", [](Screen& s) { s.setKeyLabelLine(true); }, 5'000},
      {"setKeyLabelLine again", [](Screen& s) { s.setKeyLabelLine(true); }, 5'000},
  };
  for (const TimedCall& timed : calls) {
    const EmulatedNs before = clock.nowNs();
    timed.call(screen);
    EXPECT_EQ(clock.nowNs() - before, timed.costNs) << timed.name;
  }
}

struct Misuse {
  std::string name;
  std::function<void(Screen&)> call;
  std::string message;
  // Shown by the test's name alone, not as the bytes of the record.
  friend void PrintTo(const Misuse& misuse, std::ostream* out) { *out << misuse.name; }
};

// ScreenTest already brings googletest's Test base, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class Misuses : public ScreenTest, public ::testing::WithParamInterface<Misuse> {};

TEST_P(Misuses, StopTheProgramBeforeDrawingOrChargingAnything) {
  // The labels make row 25 illegal, which LocateRow25UnderLabels relies on. Switching them on
  // costs time and moves the change counter, so both are read only afterwards.
  screen.setKeyLabelLine(true);
  const EmulatedNs before = clock.nowNs();
  const std::uint64_t generation = screen.generation();
  try {
    GetParam().call(screen);
    // Reached only when the call does not throw; FAIL also leaves the test here, so the checks
    // after the catch are not run.
    FAIL() << "the call returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.message, GetParam().message);
    EXPECT_EQ(end.exitCode, 1);
  }
  // Arguments therefore have to be checked before the clock is charged or a pixel is written.
  EXPECT_EQ(clock.nowNs(), before);
  EXPECT_EQ(screen.generation(), generation);
}

// In these cases "Overflow" is reported for numbers too large for a radius, and "Illegal function
// call" for NaN, infinity and values outside a call's own range.
const std::string kIllegal = "Illegal function call";
const std::string kOverflow = "Overflow";

// Many cases sit just past an edge after rounding: 15.5 becomes attribute 16, and 0.4 becomes
// column 0. The names spell out "point5" and "Minus2" because googletest does not accept dots or
// signs in a test name.
INSTANTIATE_TEST_SUITE_P(
    FailureHandling, Misuses,
    ::testing::Values(
        Misuse{"PaletteAttribute16", [](Screen& s) { s.setPalette(16, 1); }, kIllegal},
        Misuse{"PaletteAttribute15point5", [](Screen& s) { s.setPalette(15.5F, 1); }, kIllegal},
        Misuse{"PaletteAttributeNegative", [](Screen& s) { s.setPalette(-1, 1); }, kIllegal},
        Misuse{"PaletteColour64", [](Screen& s) { s.setPalette(3, 64); }, kIllegal},
        Misuse{"PaletteColourMinus2", [](Screen& s) { s.setPalette(3, -2); }, kIllegal},
        Misuse{"PaletteNaN", [](Screen& s) { s.setPalette(kNaN, 1); }, kIllegal},
        Misuse{"PaletteColourNaN", [](Screen& s) { s.setPalette(3, kNaN); }, kIllegal},
        Misuse{"LocateRow0", [](Screen& s) { s.locateText(0, 1); }, kIllegal},
        Misuse{"LocateRow26", [](Screen& s) { s.locateText(26, 1); }, kIllegal},
        Misuse{"LocateRow25UnderLabels", [](Screen& s) { s.locateText(25, 1); }, kIllegal},
        Misuse{"LocateColumn0", [](Screen& s) { s.locateText(1, 0.4F); }, kIllegal},
        Misuse{"LocateColumn81", [](Screen& s) { s.locateText(1, 81); }, kIllegal},
        Misuse{"LocateNaN", [](Screen& s) { s.locateText(kNaN, 1); }, kIllegal},
        Misuse{"CircleNegativeRadius",
               [](Screen& s) {
                 // -0.6 rounds to -1 and is refused, while -0.5 rounds to 0 and is drawn, as
                 // RadiiRoundingWithinTheirRangeAreDrawn shows.
                 s.drawCircle({9, 9}, -0.6F, 1);
               },
               kIllegal},
        Misuse{"CircleRadius32768",
               [](Screen& s) {
                 s.drawCircle({9, 9}, 32768, 1);
               },
               kOverflow},
        Misuse{"CircleRadiusHuge",
               [](Screen& s) {
                 s.drawCircle({9, 9}, 1e30F, 1);
               },
               kOverflow},
        Misuse{"CircleRadiusNaN",
               [](Screen& s) {
                 s.drawCircle({9, 9}, kNaN, 1);
               },
               kIllegal},
        Misuse{"LineNegativeAttribute",
               [](Screen& s) {
                 // -1 has no "leave it" meaning for a drawing attribute, unlike the colour given
                 // to setPalette.
                 s.drawLine({0, 0}, {9, 9}, -1);
               },
               kIllegal},
        Misuse{"BoxNaNAttribute",
               [](Screen& s) {
                 s.drawBox({0, 0}, {9, 9}, kNaN);
               },
               kIllegal},
        Misuse{"FillNaNCorner",
               [](Screen& s) {
                 s.fillBox({kNaN, 0}, {9, 9}, 1);
               },
               kIllegal},
        Misuse{"TabNaN", [](Screen& s) { s.tabTo(kNaN); }, kIllegal},
        Misuse{"TabInfinity", [](Screen& s) { s.tabTo(std::numeric_limits<float>::infinity()); },
               kIllegal}),
    [](const ::testing::TestParamInfo<Misuse>& misuse) { return misuse.param.name; });

TEST_F(ScreenTest, RadiiRoundingWithinTheirRangeAreDrawn) {
  EXPECT_NO_THROW(screen.drawCircle({9, 9}, -0.5F, 1));  // rounds to 0
  // 32767.4 rounds to 32767, the largest radius accepted; 32768 is the overflow case above.
  EXPECT_NO_THROW(screen.drawCircle({9, 9}, 32767.4F, 1));
}

}  // namespace
}  // namespace services::testing
