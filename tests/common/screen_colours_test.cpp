// The attributes' colours: the PNG's and video's bytes and the window's packed pixels alike.
#include "host/common/screen_colours.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace host::common {
namespace {

TEST(ScreenColours, BytesAndPackedPixelsShowEachAttributeThroughThePaletteByItsLowFourBits) {
  services::Palette palette;
  palette.colourOf[15] = 4;  // the game's text colour: red
  palette.colourOf[1] = 20;  // brown, the one colour whose green is halved
  palette.colourOf[9] = 63;  // white
  const std::vector<std::uint8_t> attributes = {0, 1, 9, 15, 0x1F, 0xF1};
  const std::vector<std::uint8_t> rgb = attributesToRgb(attributes, palette);
  const std::vector<std::uint8_t> expected = {
      0x00, 0x00, 0x00,  // 0: black
      0xAA, 0x55, 0x00,  // 1: brown
      0xFF, 0xFF, 0xFF,  // 9: white
      0xAA, 0x00, 0x00,  // 15: red
      0xAA, 0x00, 0x00,  // 0x1F shows as 15
      0xAA, 0x55, 0x00,  // 0xF1 shows as 1
  };
  EXPECT_EQ(rgb, expected);
  const PaletteColours packed = paletteColours(palette);
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    const std::uint32_t pixel = packed[attributes[i] & 0x0F];
    EXPECT_EQ(pixel,
              std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2])
        << i;
  }
  // The same vector refilled for the next frame, at its new size.
  std::vector<std::uint8_t> reused(100, 0x77);
  attributesToRgb(std::vector<std::uint8_t>{9}, palette, reused);
  EXPECT_EQ(reused, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace host::common
