// The EGA graphics screen of 640 x 350 attributes with its palette and text grid: every drawing
// and writing operation the game uses. Each acts at once, charges its emulated time, and rounds
// the game's single-precision arguments to whole pixels, halves to even.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "services/emulated_clock.h"
#include "services/palette.h"

namespace services {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 350;
inline constexpr int kTextRows = 25;
inline constexpr int kTextColumns = 80;
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 14;

// The attribute screen as the drawing routines write it: one attribute per pixel, row by row.
using ScreenPixels = std::span<std::uint8_t, kScreenWidth * kScreenHeight>;

// A point as the game gives it: two singles (whole numbers convert exactly).
struct Point {
  float x = 0;
  float y = 0;
};

class Screen {
 public:
  explicit Screen(EmulatedClock& clock);

  // Enters the mode: all attribute 0, default palette, text position 1, 1. Nothing if already on.
  void setGraphicsMode();
  // On: the labels of F1-F10 on row 25, which is then reserved. Off: row 25 blanked and freed.
  void setKeyLabelLine(bool on);
  // The whole screen to attribute 0; text position 1, 1.
  void clearScreen();
  // Maps `attribute` (0-15) to `colour` (0-63); colour -1 leaves it. Else "Illegal function call".
  void setPalette(float attribute, float colour);
  // The default palette and border.
  void resetPalette();

  // A solid line with both end points, clipped to the screen.
  void drawLine(Point from, Point to, float attribute);
  // The four edges of the box that the corners span, in any order.
  void drawBox(Point corner1, Point corner2, float attribute);
  // The box filled, edges included, clamped to the screen.
  void fillBox(Point corner1, Point corner2, float attribute);
  // Outline of radius r across and r * 187/256 down. Negative radius: "Illegal function call".
  void drawCircle(Point centre, float radius, float attribute);

  // Sets the text position; row 25 only while the label line is off.
  void locateText(float row, float column);
  // Writes at the text position, which moves on.
  void printText(std::string_view text);
  // Writes, then ends the line (scrolling rows 1-24 at row 24 or 25).
  void printLine(std::string_view text);
  // A blank (minus when negative), the digits, one blank.
  void printNumber(float value);
  // Moves to column `column` of the line by writing blanks.
  void tabTo(float column);

  // What a host shows: one attribute per pixel, row by row, and the palette that colours them.
  std::span<const std::uint8_t> pixels() const { return pixels_; }
  std::uint8_t pixel(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y * kScreenWidth + x)];
  }
  const Palette& palette() const { return palette_; }
  bool graphicsModeOn() const { return graphicsModeOn_; }
  // Changes whenever a pixel or the palette may have changed: a host presents only then.
  std::uint64_t generation() const { return generation_; }
  // The text position, 1-based.
  int textRow() const { return row_; }
  int textColumn() const { return column_; }

 private:
  ScreenPixels writablePixels() { return pixels_; }
  // Writes `text` from the text position on, first ending the line if it does not fit; returns
  // the number of cells written.
  std::size_t writeText(std::string_view text);
  // Column 1 of the next row, or of row 24 after scrolling rows 1-24 when at row 24 or 25.
  void endLine();
  void presentChange() { ++generation_; }

  EmulatedClock* clock_;
  std::array<std::uint8_t, kScreenWidth * kScreenHeight> pixels_{};
  Palette palette_{};
  bool graphicsModeOn_ = false;
  bool labelLineOn_ = false;
  int row_ = 1;
  int column_ = 1;
  std::uint64_t generation_ = 0;
};

}  // namespace services
