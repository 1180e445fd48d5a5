// The screen as a PNG picture: 640 x 350 RGB, each attribute shown through the palette.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/common/output_file.h"
#include "services/palette.h"
#include "services/screen.h"

namespace host::png {

// Three bytes (R, G, B) per attribute, in the same order, each through the palette.
std::vector<std::uint8_t> attributesToRgb(std::span<const std::uint8_t> attributes,
                                          const services::Palette& palette);
// The same into `rgb`, resized to fit: for a frame after frame, without allocating each time.
void attributesToRgb(std::span<const std::uint8_t> attributes, const services::Palette& palette,
                     std::vector<std::uint8_t>& rgb);

// `rgb` (row by row, three bytes a pixel) as the bytes of an 8-bit RGB PNG file.
std::vector<std::uint8_t> rgbPngBytes(std::span<const std::uint8_t> rgb, int width, int height);
// The same written to `path` as an output file; throws OutputFileError.
void writeRgbPng(std::span<const std::uint8_t> rgb, int width, int height, const std::string& path);

// The screen as the player sees it, into `file`, committed; throws OutputFileError.
void writeScreenPng(const services::Screen& screen, common::OutputFile& file);

}  // namespace host::png
