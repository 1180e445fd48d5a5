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
  const auto width = static_cast<std::size_t>(outputWidth);
  std::vector<std::uint32_t> out(width * kHeight);
  const ColumnSampler sampler(outputWidth);
  const PaletteColours colours = paletteColours(palette);
  for (std::size_t row = 0; row < std::size_t{kHeight}; ++row)
    sampler.convertRow(screen.data() + row * kWidth, colours, out.data() + row * width);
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
  ColumnScaler converter(933);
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

// The picture at heights that are no whole multiple of the screen's rows: a lit screen row shows
// as rows of its own colour with at most one blended row at each edge, and as much light as it
// covers of the picture, wherever it stands.
TEST(PictureScaling, EveryScreenRowLooksAsThickAsItsShareOfThePicture) {
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1280, 960}, Size{1200, 900}, Size{1440, 1080}, Size{400, 300}}) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    const double expected = static_cast<double>(size.height) / kHeight;
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(size.width) * size.height);
    for (int lit : {0, 1, 100, 175, 348, 349}) {
      SCOPED_TRACE(lit);
      Attributes screen = blankScreen();
      for (int x = 0; x < kWidth; ++x)
        screen[static_cast<std::size_t>(lit * kWidth + x)] = 15;
      PictureScaler scaler(size.width, size.height);
      const auto changed = scaler.update(screen, services::Palette{});
      ASSERT_EQ(changed.first, 0);
      ASSERT_EQ(changed.end, size.height);
      scaler.writeRows(changed, picture.data(), static_cast<std::size_t>(size.width));
      double light = 0;
      int white = 0;
      int blended = 0;
      for (int y = 0; y < size.height; ++y) {
        const std::uint32_t pixel = picture[static_cast<std::size_t>(y) * size.width];
        // A whole row has one colour: the screen's rows are all one colour across.
        ASSERT_EQ(picture[static_cast<std::size_t>(y) * size.width + size.width - 1], pixel);
        light += static_cast<double>(pixel & 0xFF) / 255.0;
        if (pixel == kWhite) ++white;
        if (pixel != 0 && pixel != kWhite) ++blended;
      }
      EXPECT_NEAR(light, expected, 0.02);
      if (expected >= 1) {
        EXPECT_GE(white, static_cast<int>(expected) - 1);
        EXPECT_LE(blended, 2);
      }
    }
  }
}

TEST(PictureScaling, OnlyThePictureRowsOfChangedScreenRowsAreDrawnAgain) {
  Attributes screen = blankScreen();
  services::Palette palette;
  PictureScaler scaler(1280, 960);
  std::vector<std::uint32_t> picture(std::size_t{1280} * 960);
  scaler.writeRows(scaler.update(screen, palette), picture.data(), 1280);

  // Screen rows 100-101 change: 960/350 picture rows each, and the blended rows at their edges.
  for (int y : {100, 101})
    screen[static_cast<std::size_t>(y * kWidth + 5)] = 15;
  const auto changed = scaler.update(screen, palette);
  EXPECT_EQ(changed.first, 100 * 960 / 350);        // row 274 blends screen rows 99 and 100
  EXPECT_EQ(changed.end, (102 * 960 + 349) / 350);  // ...and row 279 rows 101 and 102
  scaler.writeRows(changed, picture.data() + std::size_t{1280} * changed.first, 1280);

  PictureScaler fresh(1280, 960);
  std::vector<std::uint32_t> whole(picture.size());
  fresh.writeRows(fresh.update(screen, palette), whole.data(), 1280);
  EXPECT_EQ(picture, whole);
  const auto unchanged = scaler.update(screen, palette);
  EXPECT_EQ(unchanged.first, unchanged.end);
}

}  // namespace
}  // namespace host::common
