// The screen's attributes as RGB bytes, for the PNG files and the videos.
#include "host/common/screen_colours.h"

namespace host::common {

// `attributes` must not view `rgb`'s own storage: the resize may move it, and the loop overwrites
// it.
void attributesToRgb(std::span<const std::uint8_t> attributes, const services::Palette& palette,
                     std::vector<std::uint8_t>& rgb) {
  // The palette is converted once per call, so a pixel costs only a table lookup.
  const AttributeColours shown = attributeColours(palette);
  rgb.resize(attributes.size() * 3);
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    // The remainder keeps the index inside the table: 0x1F (31) reads entry 15.
    const services::Rgb colour = shown[attributes[i] % services::kAttributeCount];
    rgb[3 * i] = colour.r;
    rgb[3 * i + 1] = colour.g;
    rgb[3 * i + 2] = colour.b;
  }
}

std::vector<std::uint8_t> attributesToRgb(std::span<const std::uint8_t> attributes,
                                          const services::Palette& palette) {
  std::vector<std::uint8_t> rgb;
  attributesToRgb(attributes, palette, rgb);
  return rgb;
}

}  // namespace host::common
