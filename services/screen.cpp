// The EGA screen's operations: argument checks, the drawing and text layout they start, and the
// emulated time each one charges. An operation that fails stops before it draws or charges.
#include "services/screen.h"

#include <algorithm>
#include <cmath>

#include "services/key_label_line.h"
#include "services/number_text.h"
#include "services/raster.h"
#include "services/text_cells.h"
#include "services/whole_number.h"

namespace services {
namespace {

// Compared after wholeArgument, so the rounded value decides, not the single as given.
inline constexpr double kColourLeftAlone = -1;

// The raster routines take whole pixels, so both coordinates are converted here before a drawing
// call starts.
WholePoint wholePoint(Point point) {
  return {pixelCoordinate(point.x), pixelCoordinate(point.y)};
}

}  // namespace

Screen::Screen(EmulatedClock& clock) : clock_(&clock) {}

void Screen::setGraphicsMode() {
  // When the mode is already on, pixels, palette and text position stay as they are; the step is
  // still charged below.
  if (!graphicsModeOn_) {
    graphicsModeOn_ = true;
    pixels_.fill(kBackgroundAttribute);
    palette_ = Palette{};
    // The fill has just wiped row 25 too, and the label setting outlives the mode change, so the
    // labels must be drawn again.
    if (labelLineOn_) drawKeyLabelLine(writablePixels());
    row_ = 1;
    column_ = 1;
    presentChange();
  }
  clock_->advance(cost::kStepNs);
}

void Screen::setKeyLabelLine(bool on) {
  // Repeating the current setting draws nothing and leaves the text position alone, but still
  // costs a step.
  if (on != labelLineOn_) {
    labelLineOn_ = on;
    if (on) {
      drawKeyLabelLine(writablePixels());
      // The labels take row 25 for themselves: text goes on above them.
      if (row_ == kTextRows) {
        row_ = kLastScrollingRow;
        column_ = 1;
      }
    } else {
      blankTextRow(writablePixels(), kTextRows);
    }
    presentChange();
  }
  clock_->advance(cost::kStepNs);
}

void Screen::clearScreen() {
  pixels_.fill(kBackgroundAttribute);
  if (labelLineOn_) drawKeyLabelLine(writablePixels());
  row_ = 1;
  column_ = 1;
  presentChange();
  clock_->advance(cost::kStepNs);
}

void Screen::setPalette(float attribute, float colour) {
  const double wholeAttribute = wholeArgument(attribute);
  const double wholeColour = wholeArgument(colour);
  // Range checks run on the doubles, before the casts below, so a huge value fails here instead of
  // overflowing an integer. Both arguments are checked before the palette is touched.
  if (wholeAttribute < 0 || wholeAttribute >= kAttributeCount) failIllegalFunctionCall();
  if (wholeColour != kColourLeftAlone && (wholeColour < 0 || wholeColour >= kColourCount)) {
    failIllegalFunctionCall();
  }
  if (wholeColour != kColourLeftAlone) {
    auto& entry = palette_.colourOf[static_cast<std::size_t>(wholeAttribute)];
    const auto newColour = static_cast<std::uint8_t>(wholeColour);
    // Setting the colour an entry already has leaves the generation alone, so a host need not
    // present again.
    if (entry != newColour) {
      entry = newColour;
      presentChange();
    }
  }
  clock_->advance(cost::kSetPaletteNs);
}

void Screen::resetPalette() {
  if (palette_ != Palette{}) {
    palette_ = Palette{};
    presentChange();
  }
  clock_->advance(cost::kStepNs);
}

// Points and attribute are converted before the first pixel is written, so an argument that fails
// leaves the picture and the clock untouched.
void Screen::drawLine(Point from, Point to, float attribute) {
  const WholePoint start = wholePoint(from);
  const WholePoint end = wholePoint(to);
  const std::uint8_t ink = drawingAttribute(attribute);
  rasterLine(writablePixels(), start, end, ink);
  presentChange();
  clock_->advance(cost::kDrawLineNs);
}

void Screen::drawBox(Point corner1, Point corner2, float attribute) {
  const WholePoint a = wholePoint(corner1);
  const WholePoint c = wholePoint(corner2);
  const std::uint8_t ink = drawingAttribute(attribute);
  // b and d are the corners not given: for (10,20) and (50,40) they are (50,20) and (10,40). The
  // four lines then run a-b-c-d-a, sharing their end points.
  const WholePoint b{c.x, a.y};
  const WholePoint d{a.x, c.y};
  rasterLine(writablePixels(), a, b, ink);
  rasterLine(writablePixels(), b, c, ink);
  rasterLine(writablePixels(), c, d, ink);
  rasterLine(writablePixels(), d, a, ink);
  presentChange();
  clock_->advance(cost::kDrawLineNs);
}

void Screen::fillBox(Point corner1, Point corner2, float attribute) {
  const WholePoint a = wholePoint(corner1);
  const WholePoint b = wholePoint(corner2);
  const std::uint8_t ink = drawingAttribute(attribute);
  rasterFilledBox(writablePixels(), a, b, ink);
  presentChange();
  // The charge is that of one line, whatever the area filled.
  clock_->advance(cost::kDrawLineNs);
}

void Screen::drawCircle(Point centre, float radius, float attribute) {
  const WholePoint middle = wholePoint(centre);
  const double wholeRadius = wholeArgument(radius);
  const std::uint8_t ink = drawingAttribute(attribute);
  // Both limits must hold before the cast to an integer below: 0 and 32767 pass, -1 and 32768 stop
  // the program.
  if (wholeRadius < 0) failIllegalFunctionCall();
  if (wholeRadius > static_cast<double>(kLargestRadiusPx)) failOverflow();
  rasterCircle(writablePixels(), middle, static_cast<std::int64_t>(wholeRadius), ink);
  presentChange();
  clock_->advance(cost::kDrawCircleNs);
}

void Screen::locateText(float row, float column) {
  const double wholeRow = wholeArgument(row);
  const double wholeColumn = wholeArgument(column);
  if (wholeRow < 1 || wholeRow > kTextRows) failIllegalFunctionCall();
  // With the labels on, row 25 is refused, or the next text would overwrite them.
  if (wholeRow == kTextRows && labelLineOn_) failIllegalFunctionCall();
  if (wholeColumn < 1 || wholeColumn > kTextColumns) failIllegalFunctionCall();
  row_ = static_cast<int>(wholeRow);
  column_ = static_cast<int>(wholeColumn);
  // Moving the position changes no pixel, so the generation stays.
  clock_->advance(cost::kStepNs);
}

void Screen::printText(std::string_view text) {
  const std::size_t cells = writeText(text);
  clock_->advance(static_cast<EmulatedNs>(cells) * cost::kCharacterCellNs);
}

void Screen::printLine(std::string_view text) {
  const std::size_t cells = writeText(text);
  // Ends the line once even when the text just filled it: column_ is then 81 and no wrap has
  // happened yet. The line end itself adds nothing to the charge.
  endLine();
  clock_->advance(static_cast<EmulatedNs>(cells) * cost::kCharacterCellNs);
}

void Screen::printNumber(float value) {
  const std::size_t cells = writeText(numberText(value));
  clock_->advance(static_cast<EmulatedNs>(cells) * cost::kCharacterCellNs);
}

void Screen::tabTo(float column) {
  // Columns wrap round the line: 81 is 1 again; below 1 counts as 1.
  const double given = wholeArgument(column);
  if (given == HUGE_VAL) failIllegalFunctionCall();  // no column to wrap round to
  const double wanted = std::max(given, 1.0);
  // For 165, fmod(164, 80) is 4, which gives column 5; for 80 it is 79, which gives 80.
  const int target = static_cast<int>(std::fmod(wanted - 1, kTextColumns)) + 1;
  int blanks = target - column_;
  // A position already past the target goes to the next line: from column 30 to 10 means a new
  // line and 9 blanks. Column 81, left by a full line, takes this path for any target.
  if (column_ > target) {
    endLine();
    blanks = target - 1;
  }
  for (int i = 0; i < blanks; ++i) {
    writeCell(writablePixels(), row_, column_++, ' ');
  }
  if (blanks > 0) presentChange();
  clock_->advance(static_cast<EmulatedNs>(blanks) * cost::kCharacterCellNs);
}

std::size_t Screen::writeText(std::string_view text) {
  // column_ runs from 1 to 81, where 81 means the line is full and its wrap is still pending;
  // cellsLeft is then 0.
  const auto cellsLeft = static_cast<std::size_t>(kTextColumns - column_ + 1);
  // Text that does not fit moves whole to the next line. At column 1 that would gain nothing, so
  // 100 characters there fill 80 cells and wrap in the loop below.
  if (column_ > 1 && text.size() > cellsLeft) endLine();
  for (char character : text) {
    // Wrapping waits for the next character, so filling row 24 to its last column does not scroll
    // by itself.
    if (column_ > kTextColumns) endLine();
    writeCell(writablePixels(), row_, column_++, character);
  }
  if (!text.empty()) presentChange();
  return text.size();
}

void Screen::endLine() {
  // Row 25 counts as well: a line ended there scrolls rows 1-24 and goes on at row 24, while row
  // 25 keeps its text.
  if (row_ >= kLastScrollingRow) {
    scrollTextRowsUp(writablePixels());
    row_ = kLastScrollingRow;
    presentChange();
  } else {
    ++row_;
  }
  column_ = 1;
}

}  // namespace services
