// Drawing the function-key label line.
#include "services/key_label_line.h"

#include <string>

#include "services/text_cells.h"

namespace services {

void drawKeyLabelLine(ScreenPixels pixels) {
  for (int key = 1; key <= kLabelledKeys; ++key) {
    // Columns count from 1: key 1 fills columns 1 to 8 with its separator at 8, key 10 fills 73 to
    // 80.
    const int firstColumn = (key - 1) * kLabelFieldColumns + 1;
    const int separatorColumn = firstColumn + kLabelFieldColumns - 1;
    const std::string number = std::to_string(key);
    int column = firstColumn;
    for (char digit : number)
      writeCell(pixels, kTextRows, column++, digit);
    // Continues where the digits stopped, so a one-digit number leaves six reversed cells and 10
    // leaves five.
    while (column < separatorColumn)
      writeCell(pixels, kTextRows, column++, ' ', CellLook::reversed);
    writeCell(pixels, kTextRows, separatorColumn, ' ');
  }
}

}  // namespace services
