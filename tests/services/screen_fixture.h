// A screen in graphics mode on a clock that nothing else uses, and ways of reading what it shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "services/emulated_clock.h"
#include "services/font8x14.h"
#include "services/machine_host.h"
#include "services/program_end.h"
#include "services/screen.h"

namespace services::testing {

struct Pixel {
  int x = 0;
  int y = 0;
  friend bool operator==(Pixel, Pixel) = default;
};

struct Extent {
  int left = 0, right = -1, top = 0, bottom = -1;
  friend bool operator==(Extent, Extent) = default;
};

inline std::vector<Pixel> litPixels(const Screen& screen) {
  std::vector<Pixel> lit;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (screen.pixel(x, y) != 0) lit.push_back({x, y});
    }
  }
  return lit;
}

inline Extent extentOf(const std::vector<Pixel>& pixels) {
  if (pixels.empty()) return {};
  Extent extent{pixels[0].x, pixels[0].x, pixels[0].y, pixels[0].y};
  for (Pixel p : pixels) {
    extent.left = std::min(extent.left, p.x);
    extent.right = std::max(extent.right, p.x);
    extent.top = std::min(extent.top, p.y);
    extent.bottom = std::max(extent.bottom, p.y);
  }
  return extent;
}

// The character a text cell shows, read back through the font: '?' when the cell holds anything
// but one glyph in attribute 15 on attribute 0.
inline char cellCharacter(const Screen& screen, int row, int column) {
  for (int character = kFirstGlyphCharacter; character <= kLastGlyphCharacter; ++character) {
    const GlyphRows& glyph = glyphOf(static_cast<unsigned char>(character));
    bool matches = true;
    for (int dy = 0; dy < kCellHeight && matches; ++dy) {
      for (int dx = 0; dx < kCellWidth && matches; ++dx) {
        const bool inked = (glyph[static_cast<std::size_t>(dy)] >> (kCellWidth - 1 - dx)) & 1;
        const int attribute =
            screen.pixel((column - 1) * kCellWidth + dx, (row - 1) * kCellHeight + dy);
        matches = attribute == (inked ? 15 : 0);
      }
    }
    if (matches) return static_cast<char>(character);
  }
  return '?';
}

// The 80 characters of a text row, read back cell by cell.
inline std::string rowText(const Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= kTextColumns; ++column)
    text += cellCharacter(screen, row, column);
  return text;
}

// `text` placed at `column` of an otherwise blank 80-column row.
inline std::string rowWith(int column, const std::string& text) {
  std::string row(kTextColumns, ' ');
  row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return row;
}

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() { screen.setGraphicsMode(); }

  NullHost host;
  EmulatedClock clock{host};
  Screen screen{clock};
};

}  // namespace services::testing
