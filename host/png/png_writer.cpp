// Writes the screen as a PNG through libpng's simplified interface.
#include "host/png/png_writer.h"

#include <png.h>

#include <array>
#include <cassert>

#include "host/common/output_file.h"

namespace host::png {

void attributesToRgb(std::span<const std::uint8_t> attributes, const services::Palette& palette,
                     std::vector<std::uint8_t>& rgb) {
  std::array<services::Rgb, services::kAttributeCount> shown{};
  for (std::size_t a = 0; a < shown.size(); ++a)
    shown[a] = services::egaColourToRgb(palette.colourOf[a]);
  rgb.resize(attributes.size() * 3);
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    // Only the attribute's four bits reach the palette, as on the adapter.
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
