// The screen's attributes in colour: each of the 16 attributes through the palette to its RGB, the
// one conversion that the window's picture, the PNG files and the videos all show.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "services/palette.h"

namespace host::common {

// The colour of each attribute under `palette`.
using AttributeColours = std::array<services::Rgb, services::kAttributeCount>;

inline AttributeColours attributeColours(const services::Palette& palette) {
  AttributeColours colours{};
  for (std::size_t attribute = 0; attribute < colours.size(); ++attribute)
    colours[attribute] = services::egaColourToRgb(palette.colourOf[attribute]);
  return colours;
}

// The same packed as 0x00RRGGBB, as the window's textures take them.
using PaletteColours = std::array<std::uint32_t, services::kAttributeCount>;

inline constexpr std::uint32_t packRgb(services::Rgb rgb) {
  return (std::uint32_t{rgb.r} << 16) | (std::uint32_t{rgb.g} << 8) | std::uint32_t{rgb.b};
}

inline PaletteColours paletteColours(const services::Palette& palette) {
  const AttributeColours colours = attributeColours(palette);
  PaletteColours packed{};
  for (std::size_t attribute = 0; attribute < colours.size(); ++attribute)
    packed[attribute] = packRgb(colours[attribute]);
  return packed;
}

// Three bytes (R, G, B) per attribute, in the same order, each through the palette; only an
// attribute's four low bits reach the palette, as on the adapter.
std::vector<std::uint8_t> attributesToRgb(std::span<const std::uint8_t> attributes,
                                          const services::Palette& palette);
// The same into `rgb`, resized to fit: for a frame after frame, without allocating each time.
void attributesToRgb(std::span<const std::uint8_t> attributes, const services::Palette& palette,
                     std::vector<std::uint8_t>& rgb);

}  // namespace host::common
