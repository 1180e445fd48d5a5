// The display's 8 x 14 character font: one byte per pixel row, the leftmost pixel in the top bit.
#pragma once

#include <array>
#include <cstdint>

#include "services/screen.h"

namespace services {

using GlyphRows = std::array<std::uint8_t, kCellHeight>;

inline constexpr int kFirstGlyphCharacter = 32;  // the blank
inline constexpr int kLastGlyphCharacter = 126;  // the tilde

// The glyph of `character`; characters outside 32-126 have none and show as a blank cell.
const GlyphRows& glyphOf(unsigned char character);

}  // namespace services
