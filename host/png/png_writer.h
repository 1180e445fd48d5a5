// The screen as a PNG picture: 640 x 350 RGB, each attribute shown through the palette.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "services/palette.h"
#include "services/screen.h"

namespace host::png {

// Three bytes (R, G, B) per attribute, in the same order, each through the palette.
std::vector<std::uint8_t> attributesToRgb(std::span<const std::uint8_t> attributes,
                                          const services::Palette& palette);
// The same into `rgb`, resized to fit: for a frame after frame, without allocating each time.
void attributesToRgb(std::span<const std::uint8_t> attributes, const services::Palette& palette,
                     std::vector<std::uint8_t>& rgb);

// Writes `rgb` (row by row, three bytes a pixel) as an 8-bit RGB PNG; throws OutputFileError.
void writeRgbPng(std::span<const std::uint8_t> rgb, int width, int height, const std::string& path);

// The screen as the player sees it; throws OutputFileError.
void writeScreenPng(const services::Screen& screen, const std::string& path);

}  // namespace host::png
