#include "host/common/frame_conversion.h"

#include <gtest/gtest.h>

#include <vector>

namespace host::common {
namespace {

constexpr int kWidth = services::kScreenWidth;
constexpr int kHeight = services::kScreenHeight;
constexpr std::uint32_t kWhite = 0xFFFFFF;

using Attributes = std::vector<std::uint8_t>;

Attributes blankScreen() {
  return Attributes(std::size_t{kWidth} * kHeight, 0);
}

std::vector<std::uint32_t> convert(const Attributes& screen, const services::Palette& palette,
                                   int outputWidth) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(outputWidth) * kHeight);
  convertFrame(screen, palette, ColumnSampler(outputWidth), out,
               static_cast<std::size_t>(outputWidth));
  return out;
}

// How much of a white pixel's light one row shows in all, in pixels of the output.
double lightInRow(const std::vector<std::uint32_t>& out, int outputWidth, int row) {
  double light = 0;
  for (int x = 0; x < outputWidth; ++x) {
    light +=
        static_cast<double>(out[static_cast<std::size_t>(row * outputWidth + x)] & 0xFF) / 255.0;
  }
  return light;
}

TEST(FrameConversion, AtTheScreensOwnWidthEveryPixelShowsItsPaletteColour) {
  Attributes screen = blankScreen();
  for (std::size_t i = 0; i < screen.size(); ++i)
    screen[i] = static_cast<std::uint8_t>(i * 7 % 16);
  services::Palette palette;
  palette.colourOf[15] = 4;  // the text colour the game sets: red
  palette.colourOf[9] = 9;
  const auto out = convert(screen, palette, kWidth);
  for (std::size_t i = 0; i < screen.size(); ++i) {
    ASSERT_EQ(out[i], packRgb(services::egaColourToRgb(palette.colourOf[screen[i]]))) << i;
  }
  EXPECT_EQ(packRgb(services::egaColourToRgb(4)), 0xAA0000u);
}

TEST(FrameConversion, AnEdgeStaysSharpWithAtMostOneBlendedPixel) {
  Attributes screen = blankScreen();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 320; x < kWidth; ++x)
      screen[static_cast<std::size_t>(y * kWidth + x)] = 15;
  }
  for (int outputWidth : {933, 1400, 467}) {
    SCOPED_TRACE(outputWidth);
    const auto out = convert(screen, services::Palette{}, outputWidth);
    int blended = 0;
    for (int x = 0; x < outputWidth; ++x) {
      const std::uint32_t pixel = out[static_cast<std::size_t>(x)];
      if (pixel != 0 && pixel != kWhite) ++blended;
      // Black before the edge, white after it.
      if (x < outputWidth / 2 - 1) {
        ASSERT_EQ(pixel, 0u) << x;
      }
      if (x > outputWidth / 2 + 1) {
        ASSERT_EQ(pixel, kWhite) << x;
      }
    }
    EXPECT_LE(blended, 1);
  }
}

TEST(FrameConversion, AOnePixelColumnLooksTheSameWhereverItStands) {
  // A column's light is what it covers of the output, wherever it falls between output pixels:
  // no column vanishes, doubles or shimmers as the cursor's edges move across the screen.
  for (int outputWidth : {933, 1400, 467}) {
    SCOPED_TRACE(outputWidth);
    const double expected = static_cast<double>(outputWidth) / kWidth;
    const ColumnSampler sampler(outputWidth);
    std::vector<std::uint8_t> row(kWidth, 0);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(outputWidth));
    services::Palette palette;
    for (int column = 0; column < kWidth; ++column) {
      row.assign(kWidth, 0);
      row[static_cast<std::size_t>(column)] = 15;
      sampler.convertRow(row.data(), paletteColours(palette), out.data());
      int lit = 0;
      for (std::uint32_t pixel : out)
        lit += pixel != 0 ? 1 : 0;
      ASSERT_NEAR(lightInRow(out, outputWidth, 0), expected, 0.02) << column;
      ASSERT_LE(lit, expected < 1 ? 2 : static_cast<int>(expected) + 2) << column;
    }
  }
}

TEST(FrameConversion, UpdatesConvertAgainExactlyTheRowsThatChanged) {
  Attributes screen = blankScreen();
  services::Palette palette;
  for (int x = 0; x < kWidth; ++x) {
    screen[static_cast<std::size_t>(100 * kWidth + x)] = 3;  // one row in attribute 3
    screen[static_cast<std::size_t>(200 * kWidth + x)] = static_cast<std::uint8_t>(x % 4);
  }
  FrameConverter converter(933);
  auto matchesFullConversion = [&] {
    const auto full = convert(screen, palette, 933);
    return std::equal(full.begin(), full.end(), converter.pixels().begin());
  };

  auto changed = converter.update(screen, palette);
  EXPECT_EQ(changed.first, 0);
  EXPECT_EQ(changed.end, kHeight);
  EXPECT_TRUE(matchesFullConversion());

  changed = converter.update(screen, palette);
  EXPECT_EQ(changed.first, changed.end) << "nothing changed";

  // A pixel drawn on row 50 and a colour change of attribute 3 (rows 100 and 200 hold it).
  screen[static_cast<std::size_t>(50 * kWidth + 7)] = 14;
  palette.colourOf[3] = 0;
  changed = converter.update(screen, palette);
  EXPECT_EQ(changed.first, 50);
  EXPECT_EQ(changed.end, 201);
  EXPECT_TRUE(matchesFullConversion());

  // A colour change of an attribute that no pixel shows changes nothing on screen.
  palette.colourOf[11] = 1;
  changed = converter.update(screen, palette);
  EXPECT_EQ(changed.first, changed.end);
  EXPECT_TRUE(matchesFullConversion());

  // Erasing the pixel: its row must not keep the attribute it no longer holds.
  screen[static_cast<std::size_t>(50 * kWidth + 7)] = 0;
  converter.update(screen, palette);
  palette.colourOf[14] = 2;
  changed = converter.update(screen, palette);
  EXPECT_EQ(changed.first, changed.end);
  EXPECT_TRUE(matchesFullConversion());
}

}  // namespace
}  // namespace host::common
