// Character cells drawn from the font, and the scroll of the upper 24 text rows.
#include "services/text_cells.h"

#include <algorithm>

#include "services/font8x14.h"

namespace services {
namespace {

// 640 * 14 = 8960 pixels; 25 such rows make up the 350 screen lines exactly.
constexpr std::size_t kPixelsPerTextRow = std::size_t{kScreenWidth} * kCellHeight;

std::size_t firstPixelOfRow(int row) {
  return static_cast<std::size_t>(row - 1) * kPixelsPerTextRow;
}

}  // namespace

void writeCell(ScreenPixels pixels, int row, int column, char character, CellLook look) {
  // Where char is signed, codes from 128 up would be negative; the cast keeps them at 128-255.
  const GlyphRows& glyph = glyphOf(static_cast<unsigned char>(character));
  const std::uint8_t ink = look == CellLook::normal ? kTextAttribute : kBackgroundAttribute;
  const std::uint8_t paper = look == CellLook::normal ? kBackgroundAttribute : kTextAttribute;
  // Row 2, column 3 starts at 8960 + 16 = 8976. Nothing here checks the range, so callers must
  // stay on the grid.
  std::size_t lineStart = firstPixelOfRow(row) + static_cast<std::size_t>(column - 1) * kCellWidth;
  for (std::uint8_t bits : glyph) {
    for (int x = 0; x < kCellWidth; ++x) {
      // The highest of the eight bits is the leftmost pixel.
      const bool inked = (bits >> (kCellWidth - 1 - x)) & 1;
      pixels[lineStart + static_cast<std::size_t>(x)] = inked ? ink : paper;
    }
    lineStart += kScreenWidth;
  }
}

void blankTextRow(ScreenPixels pixels, int row) {
  const auto start = pixels.begin() + static_cast<std::ptrdiff_t>(firstPixelOfRow(row));
  std::fill(start, start + static_cast<std::ptrdiff_t>(kPixelsPerTextRow), kBackgroundAttribute);
}

void scrollTextRowsUp(ScreenPixels pixels) {
  const auto top = pixels.begin();
  const auto secondRow = top + static_cast<std::ptrdiff_t>(kPixelsPerTextRow);
  const auto belowScrolling =
      top + static_cast<std::ptrdiff_t>(firstPixelOfRow(kLastScrollingRow + 1));
  // Source and destination overlap; copying forwards works because the destination starts first.
  std::copy(secondRow, belowScrolling, top);
  // The copy leaves the old row 24 in place, so it must be blanked afterwards.
  blankTextRow(pixels, kLastScrollingRow);
}

}  // namespace services
