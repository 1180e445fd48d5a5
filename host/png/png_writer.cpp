// Writes the screen as a PNG through libpng's simplified interface.
#include "host/png/png_writer.h"

#include <png.h>

#include <cassert>

#include "host/common/output_file.h"

namespace host::png {

std::vector<std::uint8_t> attributesToRgb(std::span<const std::uint8_t> attributes,
                                          const services::Palette& palette) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(attributes.size() * 3);
  for (const std::uint8_t attribute : attributes) {
    // Only the attribute's four bits reach the palette, as on the adapter.
    const int colour = palette.colourOf[attribute % services::kAttributeCount];
    const services::Rgb shown = services::egaColourToRgb(colour);
    rgb.push_back(shown.r);
    rgb.push_back(shown.g);
    rgb.push_back(shown.b);
  }
  return rgb;
}

void writeRgbPng(std::span<const std::uint8_t> rgb, int width, int height,
                 const std::string& path) {
  assert(rgb.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  const bool written =
      png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
  const std::string why = written ? std::string() : std::string(image.message);
  png_image_free(&image);
  if (!written) throw common::OutputFileError("cannot write '" + path + "': " + why);
}

void writeScreenPng(const services::Screen& screen, const std::string& path) {
  writeRgbPng(attributesToRgb(screen.pixels(), screen.palette()), services::kScreenWidth,
              services::kScreenHeight, path);
}

}  // namespace host::png
