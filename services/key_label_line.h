// The function-key label line on text row 25: ten fields of 8 cells, one per key F1-F10.
#pragma once

#include "services/raster.h"

namespace services {

inline constexpr int kLabelledKeys = 10;
inline constexpr int kLabelFieldColumns = kTextColumns / kLabelledKeys;

// Draws the labels on row 25: in each field the key's number, then its (empty) label as reversed
// cells, then one blank cell that separates it from the next field.
void drawKeyLabelLine(ScreenPixels pixels);

}  // namespace services
