// The screen as a PNG picture: 640 x 350 RGB, each attribute shown through the palette
// (host/common/screen_colours.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/common/output_file.h"
#include "services/screen.h"

namespace host::png {

// `rgb` (row by row, three bytes a pixel) as the bytes of an 8-bit RGB PNG file.
std::vector<std::uint8_t> rgbPngBytes(std::span<const std::uint8_t> rgb, int width, int height);
// The same written to `path` as an output file; throws OutputFileError.
void writeRgbPng(std::span<const std::uint8_t> rgb, int width, int height, const std::string& path);

// The screen as the player sees it, into `file`, committed; throws OutputFileError.
void writeScreenPng(const services::Screen& screen, common::OutputFile& file);

}  // namespace host::png
