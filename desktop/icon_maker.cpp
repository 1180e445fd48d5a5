// Draws the desktop icon: the targeting cursor where the two laser beams meet, inside a missile
// ring, over the magenta ground, in the game's EGA colours. One description of the picture gives
// both the scalable SVG and the PNGs, each PNG rendered at its own size so that it stays sharp.
//
//   cis-icon-maker OUT.svg [SIZE OUT.png]...
// A SIZE written "maskable-SIZE" draws the tile smaller on a black square that fills the PNG,
// for launchers that cut icons to their own shape (a circle, a squircle): the tile lies within
// the circle that every such shape keeps (80 % of the side across).
#include <png.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "services/palette.h"

namespace {

using Colour = services::Rgb;

// The EGA colours that the game's picture is made of, by their numbers on the 64-colour palette.
constexpr Colour kBlack = services::egaColourToRgb(0);
constexpr Colour kMagenta = services::egaColourToRgb(5);     // the ground
constexpr Colour kLightGrey = services::egaColourToRgb(7);   // the frame around the sky
constexpr Colour kLightRed = services::egaColourToRgb(60);   // the laser beams
constexpr Colour kLightCyan = services::egaColourToRgb(59);  // the ring around the missile
constexpr Colour kYellow = services::egaColourToRgb(62);     // the cursor box
static_assert(kLightRed == Colour{0xFF, 0x55, 0x55} && kYellow == Colour{0xFF, 0xFF, 0x55});

// Shapes in a square of side 1, y downwards.
struct Box {
  double left, top, right, bottom, cornerRadius;
};
struct Beam {
  double x1, y1, x2, y2, width;  // a line with round ends
};
struct Ring {
  double x, y, radius, width;  // radius to the middle of the line
};
using Shape = std::variant<Box, Beam, Ring>;

struct Layer {
  Shape shape;
  Colour colour;
};

constexpr double kCursorX = 0.5, kCursorY = 0.36;
constexpr double kHorizonY = 0.66;

// Back to front. Everything lies within the first box, the tile, whose outside stays transparent.
const std::vector<Layer>& iconLayers() {
  static const std::vector<Layer> layers = {
      {Box{0.02, 0.02, 0.98, 0.98, 0.14}, kLightGrey},
      {Box{0.06, 0.06, 0.94, 0.94, 0.10}, kBlack},
      // The ground, with the black band of the status line below it and its lines crowding
      // together towards the horizon.
      {Box{0.06, kHorizonY, 0.94, 0.86, 0.0}, kMagenta},
      {Box{0.06, 0.695, 0.94, 0.71, 0.0}, kBlack},
      {Box{0.06, 0.745, 0.94, 0.765, 0.0}, kBlack},
      {Box{0.06, 0.81, 0.94, 0.835, 0.0}, kBlack},
      {Beam{0.10, kHorizonY, kCursorX, kCursorY, 0.05}, kLightRed},
      {Beam{0.90, kHorizonY, kCursorX, kCursorY, 0.05}, kLightRed},
      {Ring{kCursorX, kCursorY, 0.17, 0.05}, kLightCyan},
      {Box{kCursorX - 0.08, kCursorY - 0.055, kCursorX + 0.08, kCursorY + 0.055, 0.0}, kYellow},
  };
  return layers;
}

bool covers(const Box& box, double x, double y) {
  if (x < box.left || x > box.right || y < box.top || y > box.bottom) return false;
  const double r = box.cornerRadius;
  const double cx = std::clamp(x, box.left + r, box.right - r);
  const double cy = std::clamp(y, box.top + r, box.bottom - r);
  return std::hypot(x - cx, y - cy) <= r;
}

bool covers(const Beam& beam, double x, double y) {
  const double dx = beam.x2 - beam.x1, dy = beam.y2 - beam.y1;
  const double along =
      std::clamp(((x - beam.x1) * dx + (y - beam.y1) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x - (beam.x1 + along * dx), y - (beam.y1 + along * dy)) <= beam.width / 2;
}

bool covers(const Ring& ring, double x, double y) {
  return std::abs(std::hypot(x - ring.x, y - ring.y) - ring.radius) <= ring.width / 2;
}

struct Rgba {
  double red = 0, green = 0, blue = 0, alpha = 0;
};

// The colour at one point: the front-most layer there, or nothing outside the tile.
Rgba sample(double x, double y) {
  const auto& layers = iconLayers();
  if (!covers(std::get<Box>(layers.front().shape), x, y)) return {};
  Colour colour;
  for (const auto& layer : layers) {
    if (std::visit([&](const auto& shape) { return covers(shape, x, y); }, layer.shape)) {
      colour = layer.colour;
    }
  }
  return {double(colour.r), double(colour.g), double(colour.b), 255.0};
}

// The tile's side in a maskable icon: its rounded corners stay within the kept circle.
constexpr double kMaskableScale = 0.6;

// A maskable icon's colour at one point: the tile, shrunk to the middle, on black.
Rgba sampleMaskable(double x, double y) {
  const double offset = (1 - kMaskableScale) / 2;
  const Rgba tile = sample((x - offset) / kMaskableScale, (y - offset) / kMaskableScale);
  return tile.alpha > 0 ? tile : Rgba{double(kBlack.r), double(kBlack.g), double(kBlack.b), 255.0};
}

// Each pixel averages a grid of samples, so that edges are smooth at every size.
std::vector<std::uint8_t> render(int size, bool maskable) {
  constexpr int kSamplesPerAxis = 6;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      Rgba sum;
      for (int sy = 0; sy < kSamplesPerAxis; ++sy) {
        for (int sx = 0; sx < kSamplesPerAxis; ++sx) {
          const double x = (px + (sx + 0.5) / kSamplesPerAxis) / size;
          const double y = (py + (sy + 0.5) / kSamplesPerAxis) / size;
          const Rgba s = maskable ? sampleMaskable(x, y) : sample(x, y);
          // Colours weighted by coverage, so that the transparent outside does not darken edges.
          sum.red += s.red * s.alpha;
          sum.green += s.green * s.alpha;
          sum.blue += s.blue * s.alpha;
          sum.alpha += s.alpha;
        }
      }
      std::uint8_t* out = &rgba[(static_cast<std::size_t>(py) * size + px) * 4];
      const double count = kSamplesPerAxis * kSamplesPerAxis;
      const double weight = sum.alpha > 0 ? sum.alpha : 1;
      out[0] = static_cast<std::uint8_t>(std::lround(sum.red / weight));
      out[1] = static_cast<std::uint8_t>(std::lround(sum.green / weight));
      out[2] = static_cast<std::uint8_t>(std::lround(sum.blue / weight));
      out[3] = static_cast<std::uint8_t>(std::lround(sum.alpha / count));
    }
  }
  return rgba;
}

bool writePng(const std::string& path, int size, bool maskable) {
  const auto rgba = render(size, maskable);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(size);
  png.height = static_cast<png_uint_32>(size);
  png.format = PNG_FORMAT_RGBA;
  const bool written = png_image_write_to_file(&png, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return written;
}

// SVG in a 256-unit square.
std::string svgNumber(double unit) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::round(unit * 256 * 100) / 100);
  return text;
}

std::string svgColour(Colour colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.r, colour.g, colour.b);
  return text;
}

std::string svgElement(const Shape& shape, Colour colour) {
  const std::string paint = svgColour(colour);
  if (const auto* box = std::get_if<Box>(&shape)) {
    return "<rect x=\"" + svgNumber(box->left) + "\" y=\"" + svgNumber(box->top) + "\" width=\"" +
           svgNumber(box->right - box->left) + "\" height=\"" + svgNumber(box->bottom - box->top) +
           "\" rx=\"" + svgNumber(box->cornerRadius) + "\" fill=\"" + paint + "\"/>";
  }
  if (const auto* beam = std::get_if<Beam>(&shape)) {
    return "<line x1=\"" + svgNumber(beam->x1) + "\" y1=\"" + svgNumber(beam->y1) + "\" x2=\"" +
           svgNumber(beam->x2) + "\" y2=\"" + svgNumber(beam->y2) + "\" stroke=\"" + paint +
           "\" stroke-width=\"" + svgNumber(beam->width) + "\" stroke-linecap=\"round\"/>";
  }
  const auto& ring = std::get<Ring>(shape);
  return "<circle cx=\"" + svgNumber(ring.x) + "\" cy=\"" + svgNumber(ring.y) + "\" r=\"" +
         svgNumber(ring.radius) + "\" fill=\"none\" stroke=\"" + paint + "\" stroke-width=\"" +
         svgNumber(ring.width) + "\"/>";
}

bool writeSvg(const std::string& path) {
  std::ofstream out(path);
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
         "viewBox=\"0 0 256 256\">\n";
  for (const auto& layer : iconLayers())
    out << "  " << svgElement(layer.shape, layer.colour) << "\n";
  out << "</svg>\n";
  return static_cast<bool>(out.flush());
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
  if (argc < 2 || argc % 2 != 0) return fail("usage: cis-icon-maker OUT.svg [SIZE OUT.png]...");
  if (!writeSvg(argv[1])) return fail(std::string("cannot write ") + argv[1]);
  constexpr std::string_view kMaskable = "maskable-";
  for (int i = 2; i < argc; i += 2) {
    std::string_view sizeText = argv[i];
    const bool maskable = sizeText.starts_with(kMaskable);
    if (maskable) sizeText.remove_prefix(kMaskable.size());
    int size = 0;
    if (!number(sizeText, size) || size < 16 || size > 1024) {
      return fail("bad size " + std::string(argv[i]) +
                  " (want 16 to 1024, or maskable-16 to 1024)");
    }
    if (!writePng(argv[i + 1], size, maskable)) {
      return fail(std::string("cannot write ") + argv[i + 1]);
    }
  }
  return 0;
}
