// Makes the desktop icons from a screenshot of the game: a region of the screen, averaged down to
// square pictures of the sizes asked for.
//
//   cis-icon-maker SCREEN.png X Y WIDTH HEIGHT SIZE OUT.png [SIZE OUT.png]...
//
// The region is in screen pixels. The game's pixels are 1.37 times as tall as wide, so a region
// that looks square on the game's 4:3 picture is about 1.37 times as wide as it is high.
#include <png.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // row by row, three bytes a pixel
};

struct Region {
  int x = 0, y = 0, width = 0, height = 0;
};

bool readPng(const char* path, Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path)) return false;
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  const bool read = png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return read;
}

bool writePng(const char* path, const Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  const bool written = png_image_write_to_file(&png, path, 0, image.rgb.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return written;
}

// How much of each source cell [i, i+1) falls into each destination cell, for one axis: the
// region [start, start + length) spread over `size` cells.
std::vector<std::vector<std::pair<int, double>>> coverage(int start, int length, int size) {
  std::vector<std::vector<std::pair<int, double>>> weights(static_cast<std::size_t>(size));
  const double scale = static_cast<double>(length) / size;
  for (int d = 0; d < size; ++d) {
    const double from = start + d * scale;
    const double to = from + scale;
    for (int s = static_cast<int>(from); s < to; ++s) {
      const double overlap = std::min<double>(s + 1, to) - std::max<double>(s, from);
      if (overlap > 0) weights[static_cast<std::size_t>(d)].emplace_back(s, overlap / scale);
    }
  }
  return weights;
}

// Each destination pixel is the average of the source area it covers.
Image averagedDown(const Image& source, Region region, int size) {
  const auto columns = coverage(region.x, region.width, size);
  const auto rows = coverage(region.y, region.height, size);
  Image out{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size * size * 3))};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double sum[3] = {0, 0, 0};
      for (const auto& [sy, wy] : rows[static_cast<std::size_t>(y)]) {
        for (const auto& [sx, wx] : columns[static_cast<std::size_t>(x)]) {
          const std::size_t at = (static_cast<std::size_t>(sy) * source.width + sx) * 3;
          for (int c = 0; c < 3; ++c)
            sum[c] += wx * wy * source.rgb[at + c];
        }
      }
      for (int c = 0; c < 3; ++c) {
        const double value = sum[c] + 0.5;
        out.rgb[(static_cast<std::size_t>(y) * size + x) * 3 + c] =
            static_cast<std::uint8_t>(value > 255 ? 255 : value);
      }
    }
  }
  return out;
}

bool number(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

int fail(const std::string& message) {
  std::fprintf(stderr, "cis-icon-maker: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 8 || (argc - 6) % 2 != 0) {
    return fail("usage: cis-icon-maker SCREEN.png X Y WIDTH HEIGHT SIZE OUT.png [SIZE OUT.png]...");
  }
  Image screen;
  if (!readPng(argv[1], screen)) return fail(std::string("cannot read ") + argv[1]);
  Region region;
  if (!number(argv[2], region.x) || !number(argv[3], region.y) || !number(argv[4], region.width) ||
      !number(argv[5], region.height) || region.x < 0 || region.y < 0 || region.width < 1 ||
      region.height < 1 || region.x + region.width > screen.width ||
      region.y + region.height > screen.height) {
    return fail("the region does not lie within the screen");
  }
  for (int i = 6; i < argc; i += 2) {
    int size = 0;
    if (!number(argv[i], size) || size < 1 || size > 1024)
      return fail("bad size " + std::string(argv[i]));
    if (!writePng(argv[i + 1], averagedDown(screen, region, size))) {
      return fail(std::string("cannot write ") + argv[i + 1]);
    }
  }
  return 0;
}
