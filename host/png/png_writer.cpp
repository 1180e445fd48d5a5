// Makes the screen's PNG through libpng's simplified interface, in memory.
#include "host/png/png_writer.h"

#include <png.h>

#include <cassert>

#include "host/common/output_file.h"
#include "host/common/screen_colours.h"

namespace host::png {

std::vector<std::uint8_t> rgbPngBytes(std::span<const std::uint8_t> rgb, int width, int height) {
  assert(rgb.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // Into memory, sized by a first pass that only counts: the file itself is written as every
  // output is, never by libpng, which would remove the path of a write that failed.
  png_alloc_size_t size = 0;
  bool written = png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) != 0;
  std::vector<std::uint8_t> bytes(size);
  if (written) {
    written =
        png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr) != 0;
  }
  const std::string why = written ? std::string() : std::string(image.message);
  png_image_free(&image);
  if (!written) throw common::OutputFileError("cannot make the PNG picture: " + why);
  bytes.resize(size);
  return bytes;
}

void writeRgbPng(std::span<const std::uint8_t> rgb, int width, int height,
                 const std::string& path) {
  const std::vector<std::uint8_t> bytes = rgbPngBytes(rgb, width, height);
  common::writeOutputFile(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void writeScreenPng(const services::Screen& screen, common::OutputFile& file) {
  const std::vector<std::uint8_t> bytes =
      rgbPngBytes(common::attributesToRgb(screen.pixels(), screen.palette()),
                  services::kScreenWidth, services::kScreenHeight);
  file.write(bytes);
  file.commit();
}

}  // namespace host::png
