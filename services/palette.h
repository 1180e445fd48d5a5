// The EGA palette: 16 attributes, each mapped to one of 64 colours in the adapter's 6-bit encoding.
#pragma once

#include <array>
#include <cstdint>

namespace services {

inline constexpr int kAttributeCount = 16;
inline constexpr int kColourCount = 64;

// What the mode starts with and clears to, and what text is written in.
inline constexpr std::uint8_t kBackgroundAttribute = 0;
inline constexpr std::uint8_t kTextAttribute = 15;

// Attributes 0-15 at mode start and after resetPalette, as the EGA BIOS sets them.
inline constexpr std::array<std::uint8_t, kAttributeCount> kDefaultPalette = {
    0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
inline constexpr std::uint8_t kDefaultBorderColour = 0;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

// EGA colour bits: 0, 1, 2 add blue, green, red at two thirds of full intensity; 3, 4, 5 add
// blue, green, red at one third.
constexpr Rgb egaColourToRgb(int colour) {
  auto level = [colour](int highBit, int lowBit) {
    return static_cast<std::uint8_t>(((colour >> highBit) & 1) * 0xAA +
                                     ((colour >> lowBit) & 1) * 0x55);
  };
  return Rgb{level(2, 5), level(1, 4), level(0, 3)};
}

static_assert(egaColourToRgb(20) == Rgb{0xAA, 0x55, 0x00});  // brown
static_assert(egaColourToRgb(63) == Rgb{0xFF, 0xFF, 0xFF});

struct Palette {
  std::array<std::uint8_t, kAttributeCount> colourOf = kDefaultPalette;
  std::uint8_t borderColour = kDefaultBorderColour;
  friend constexpr bool operator==(const Palette&, const Palette&) = default;
};

}  // namespace services
