// The text grid's cells on the attribute screen: writing one character, blanking a row and
// scrolling rows 1-24. Rows and columns are 1-based and must lie on the grid.
#pragma once

#include <cstdint>

#include "services/raster.h"

namespace services {

// Rows 1 to this one scroll; the row below never does.
inline constexpr int kLastScrollingRow = kTextRows - 1;

// How a cell shows its character: the glyph in attribute 15 on attribute 0, or the reverse.
enum class CellLook { normal, reversed };

// Replaces the whole cell at `row`, `column` with the glyph of `character`.
void writeCell(ScreenPixels pixels, int row, int column, char character,
               CellLook look = CellLook::normal);

// Every pixel of text row `row` to attribute 0.
void blankTextRow(ScreenPixels pixels, int row);

// Rows 2-24 move up one row (14 pixel lines) and row 24 is blanked; row 25 stays.
void scrollTextRowsUp(ScreenPixels pixels);

}  // namespace services
