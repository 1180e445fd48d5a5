// The text grid as the game uses it: cells, the moving text position, line ends and scrolling,
// tabTo, printNumber, the status line's layout and the key label line.
#include <gtest/gtest.h>

#include <string>

#include "screen_fixture.h"

namespace services::testing {
namespace {

using TextCells = ScreenTest;

// The background is painted in attribute 3 first, so a pixel that printText fails to write inside
// the cell, or writes outside it, shows up as the wrong value.
TEST_F(TextCells, ACharacterReplacesItsWholeCellWithGlyphAndBackground) {
  screen.fillBox({0, 0}, {639, 349}, 3);
  screen.locateText(2, 3);
  screen.printText("A");

  // The cell of row 2, column 3 is x 16-23, y 14-27: only 15 and 0, and some of each.
  int glyphPixels = 0;
  // The 40 by 40 window takes in the cell and its neighbours on all sides, so spilling over any
  // edge is caught.
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool inCell = x >= 16 && x <= 23 && y >= 14 && y <= 27;
      if (!inCell) {
        ASSERT_EQ(screen.pixel(x, y), 3) << x << "," << y;
        continue;
      }
      ASSERT_TRUE(screen.pixel(x, y) == 15 || screen.pixel(x, y) == 0) << x << "," << y;
      glyphPixels += screen.pixel(x, y) == 15;
    }
  }
  // The cell has 8 * 14 = 112 pixels, so the two bounds accept 11 to 101 lit ones. That rules out
  // an empty or solid cell without fixing the exact shape of the glyph.
  EXPECT_GT(glyphPixels, 10);
  EXPECT_LT(glyphPixels, 8 * 14 - 10);
  EXPECT_EQ(cellCharacter(screen, 2, 3), 'A');
}

// The 17 leading blanks are printed like other characters, so text started at column 10 puts the
// title at column 27.
TEST_F(TextCells, TheTitleLandsInItsColumnsAndTheLineEnds) {
  screen.locateText(1, 10);
  screen.printLine("                 CONTINENTAL INTERCEPT SHIELD");

  EXPECT_EQ(rowText(screen, 1), rowWith(27, "CONTINENTAL INTERCEPT SHIELD"));
  EXPECT_EQ(screen.textRow(), 2);
  EXPECT_EQ(screen.textColumn(), 1);
}

TEST_F(TextCells, EveryCharacterTheGameWritesReadsBack) {
  // The string is 72 characters long, so from column 1 it stays on one row and can be compared in
  // a single read.
  const std::string all =
      "GAME OVER If you like this game, (Y/N) [F1] <ANY KEY> = ! ? . 0123456789";
  screen.locateText(3, 1);
  screen.printText(all);
  EXPECT_EQ(rowText(screen, 3), rowWith(1, all));
}

TEST_F(TextCells, CharactersWithoutAGlyphShowAsBlankCells) {
  // Without the coloured box a skipped cell would look just like a blanked one. A cell still
  // filled with the box's colour reads back as '?'.
  screen.fillBox({0, 0}, {639, 13}, 5);
  screen.printText("\x01\x7f\xff");
  EXPECT_EQ(rowText(screen, 1).substr(0, 4), "   ?");  // the fourth cell still holds the box
  EXPECT_EQ(screen.textColumn(), 4);
}

TEST_F(TextCells, PrintTextMovesThePositionOnWithoutEndingTheLine) {
  screen.locateText(25, 10);
  // 18 blanks from column 10 put the text at column 28, and its 27 characters leave the position
  // at column 55. Printing on row 25 does not scroll as long as the line is not ended.
  screen.printText("                  PRESS <ANY KEY> TO CONTINUE");
  EXPECT_EQ(rowText(screen, 25), rowWith(28, "PRESS <ANY KEY> TO CONTINUE"));
  EXPECT_EQ(screen.textRow(), 25);
  EXPECT_EQ(screen.textColumn(), 55);
}

using LineEnds = ScreenTest;

// Columns 79 and 80 leave two cells for three characters, so the string moves down whole instead
// of being split, and row 3 stays blank.
TEST_F(LineEnds, AStringTooLongForTheRestOfTheLineStartsOnTheNext) {
  screen.locateText(3, 79);
  screen.printText("ABC");
  EXPECT_EQ(rowText(screen, 3), rowWith(1, ""));
  EXPECT_EQ(rowText(screen, 4), rowWith(1, "ABC"));
  EXPECT_EQ(screen.textColumn(), 4);
}

// After column 80 is filled the position stays on row 3, past the last column, and the wrap waits
// for the next character. Wrapping at once would scroll the screen for text that merely fills row
// 24.
TEST_F(LineEnds, AStringThatJustFitsStaysAndTheNextCharacterWraps) {
  screen.locateText(3, 78);
  screen.printText("ABC");
  EXPECT_EQ(rowText(screen, 3), rowWith(78, "ABC"));
  EXPECT_EQ(screen.textRow(), 3);

  screen.printText("D");
  EXPECT_EQ(rowText(screen, 4), rowWith(1, "D"));
}

// At column 1 a fresh line would offer no more room, so the string is written where it is and
// broken at column 80: 80 characters on row 1 and two on row 2.
TEST_F(LineEnds, ALongStringAtColumn1WrapsCharacterByCharacter) {
  const std::string eighty(80, 'x');
  screen.printText(eighty + "yz");
  EXPECT_EQ(rowText(screen, 1), eighty);
  EXPECT_EQ(rowText(screen, 2), rowWith(1, "yz"));
}

// The line end at row 24 moves rows 1-24 up by one: row 2 goes to row 1, row 24 to row 23, and row
// 24 becomes blank. Row 25 lies outside the scrolled area.
TEST_F(LineEnds, AtRow24TheUpperRowsScrollAndRow25Stays) {
  screen.locateText(2, 1);
  screen.printText("SECOND");
  screen.locateText(25, 1);
  screen.printText("BOTTOM");
  screen.locateText(24, 5);
  screen.printLine("LAST");

  EXPECT_EQ(rowText(screen, 1), rowWith(1, "SECOND"));
  EXPECT_EQ(rowText(screen, 23), rowWith(5, "LAST"));
  EXPECT_EQ(rowText(screen, 24), rowWith(1, ""));
  EXPECT_EQ(rowText(screen, 25), rowWith(1, "BOTTOM"));
  EXPECT_EQ(screen.textRow(), 24);
  EXPECT_EQ(screen.textColumn(), 1);
}

TEST_F(LineEnds, AtRow25TheLineEndScrollsRowsAboveAndRow25NeverMoves) {
  screen.locateText(24, 1);
  screen.printText("ABOVE");
  screen.locateText(25, 1);
  screen.printLine("STATUS");

  EXPECT_EQ(rowText(screen, 23), rowWith(1, "ABOVE"));
  EXPECT_EQ(rowText(screen, 24), rowWith(1, ""));
  EXPECT_EQ(rowText(screen, 25), rowWith(1, "STATUS"));
  EXPECT_EQ(screen.textRow(), 24);
}

TEST_F(LineEnds, ScrollingMovesPixelsNotJustText) {
  // A scroll moves the picture up by one cell height of 14 pixels, so the band at y 20-30 ends at
  // y 6-16. The checks read both of its edges and the pixel just beyond each.
  screen.fillBox({0, 20}, {639, 30}, 6);  // rows 2 and 3 of the grid, in part
  screen.locateText(24, 1);
  screen.printLine("");
  EXPECT_EQ(screen.pixel(100, 5), 0);
  EXPECT_EQ(screen.pixel(100, 6), 6);
  EXPECT_EQ(screen.pixel(100, 16), 6);
  EXPECT_EQ(screen.pixel(100, 17), 0);
}

// The blanks run from firstBlank up to but not including endColumn, where the text position ends;
// equal values mean that no blank is written. endsLine tells whether they go to the next row.
struct TabCase {
  int startColumn;
  float tabColumn;
  bool endsLine;
  int firstBlank;  // on the row the blanks go to
  int endColumn;
};

class TabTo : public ScreenTest, public ::testing::WithParamInterface<TabCase> {};

TEST_P(TabTo, WritesBlanksThatEraseTheirCells) {
  const TabCase tab = GetParam();
  screen.fillBox({0, 14 * 4}, {639, 14 * 6 - 1}, 7);  // rows 5 and 6
  screen.locateText(5, static_cast<float>(tab.startColumn));
  screen.tabTo(tab.tabColumn);

  const int blankRow = tab.endsLine ? 6 : 5;
  EXPECT_EQ(screen.textRow(), blankRow);
  EXPECT_EQ(screen.textColumn(), tab.endColumn);
  // Both rows are scanned, so blanks on the wrong row fail as well as missing or extra ones. One
  // pixel near the middle stands for each cell.
  for (int row : {5, 6}) {
    for (int column = 1; column <= kTextColumns; ++column) {
      const bool blanked = row == blankRow && column >= tab.firstBlank && column < tab.endColumn;
      const int x = (column - 1) * kCellWidth + 3;
      const int y = (row - 1) * kCellHeight + 6;
      ASSERT_EQ(screen.pixel(x, y), blanked ? 0 : 7) << "row " << row << " column " << column;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Columns, TabTo,
                         ::testing::Values(TabCase{42, 45, false, 42, 45},  // the status line
                                           TabCase{12, 10, true, 1, 10},    // behind: next line
                                           TabCase{1, 10, false, 1, 10},
                                           TabCase{10, 10, false, 10, 10},  // already there
                                           TabCase{5, 0, true, 1, 1},       // below 1 counts as 1
                                           TabCase{1, -7, false, 1, 1},
                                           TabCase{4, -1e30F, true, 1, 1},
                                           TabCase{3, 85, false, 3, 5},  // 85 is column 5
                                           TabCase{7, 85, true, 1, 5}, TabCase{1, 80, false, 1, 80},
                                           TabCase{60, 44.5F, true, 1, 44}));

TEST_F(ScreenTest, TabToFromPastTheLastColumnEndsTheLine) {
  screen.locateText(5, 71);
  // Ten characters from column 71 fill column 80 and leave the position at 81. Treating that as
  // column 80 would make tabTo(80) do nothing; instead it counts as beyond the target and goes to
  // the next row.
  screen.printText("0123456789");  // leaves the position past column 80
  screen.tabTo(80);
  EXPECT_EQ(screen.textRow(), 6);
  EXPECT_EQ(screen.textColumn(), 80);
}

struct NumberLayout {
  float value;
  std::string shown;
};

class PrintNumber : public ScreenTest, public ::testing::WithParamInterface<NumberLayout> {};

TEST_P(PrintNumber, TakesBlankDigitsBlankAtTheTextPosition) {
  // Row 25 is filled with a colour so that cells the number does not write read back as '?', which
  // shows where its output stops.
  screen.fillBox({0, 14 * 24}, {639, 349}, 2);
  screen.locateText(25, 31);
  screen.printNumber(GetParam().value);

  const std::string shown = GetParam().shown;
  // The string counts from 0 and the columns from 1, so index 30 is column 31. " 40 " takes
  // columns 31-34 and leaves the position at 35.
  EXPECT_EQ(rowText(screen, 25).substr(30, shown.size()), shown);
  EXPECT_EQ(cellCharacter(screen, 25, 31 + static_cast<int>(shown.size())), '?');  // untouched
  EXPECT_EQ(screen.textColumn(), 31 + static_cast<int>(shown.size()));
}

// A number that is not negative has a blank where the minus sign would stand, and one blank
// follows in either case. A fraction below 1 is shown without its leading zero.
INSTANTIATE_TEST_SUITE_P(Numbers, PrintNumber,
                         ::testing::Values(NumberLayout{40, " 40 "}, NumberLayout{0, " 0 "},
                                           NumberLayout{9, " 9 "}, NumberLayout{-3, "-3 "},
                                           NumberLayout{9999999, " 9999999 "},
                                           NumberLayout{0.5F, " .5 "}));

TEST_F(ScreenTest, ANumberTooLongForTheRestOfTheLineStartsOnTheNext) {
  screen.locateText(3, 76);
  // The blanks count towards the length: the five digits alone would have fitted in columns 76-80.
  screen.printNumber(12345);  // " 12345 " needs 7 cells, 5 are left
  EXPECT_EQ(rowText(screen, 3), rowWith(1, ""));
  EXPECT_EQ(rowText(screen, 4), rowWith(1, " 12345 "));
}

class StatusLine : public ScreenTest {
 protected:
  // With 40 and 0 the first label takes columns 10-30, the number 31-34 and MILLION 35-41;
  // tabTo(45) then blanks 42-44, so the second label starts at 45 whatever the width of the first
  // number. The final seven blanks clear what a longer count may have left and end at column 75.
  void drawStatusLine(float peopleLeft, float missilesDestroyed) {
    screen.locateText(25, 1);
    screen.tabTo(10);
    screen.printText("");
    screen.printText("PEOPLE LEFT IN U.S. =");
    screen.printNumber(peopleLeft);
    screen.printText("MILLION");
    screen.tabTo(45);
    screen.printText("");
    screen.printText("MISSILES DESTROYED =");
    screen.printNumber(missilesDestroyed);
    screen.printText("       ");
  }
};

TEST_F(StatusLine, FortyPeopleAndNoMissilesStandInTheirColumns) {
  drawStatusLine(40, 0);
  EXPECT_EQ(rowText(screen, 25),
            rowWith(10, "PEOPLE LEFT IN U.S. = 40 MILLION   MISSILES DESTROYED = 0"));
  EXPECT_EQ(rowText(screen, 25).substr(34, 7), "MILLION");                // columns 35-41
  EXPECT_EQ(rowText(screen, 25).substr(44, 20), "MISSILES DESTROYED =");  // columns 45-64
  EXPECT_EQ(screen.textRow(), 25);
  EXPECT_EQ(screen.textColumn(), 75);
}

// With 9 in place of 40, MILLION moves one column left to 34-40, and the blanks of tabTo(45) erase
// the old N at column 41.
TEST_F(StatusLine, AShorterCountLeavesNothingOfALongerOne) {
  drawStatusLine(40, 12);
  drawStatusLine(9, 13);
  EXPECT_EQ(rowText(screen, 25),
            rowWith(10, "PEOPLE LEFT IN U.S. = 9 MILLION    MISSILES DESTROYED = 13"));
  EXPECT_EQ(screen.textColumn(), 76);
}

TEST_F(StatusLine, ThePlayAgainQuestionLeavesTheMissileCountVisible) {
  drawStatusLine(0, 5);
  screen.locateText(25, 1);
  // The trailing blanks reach past MILLION, which ends at column 40 here, but stop short of column
  // 45, where the missile count begins.
  screen.printText("Do you want to play again? (Y/N)          ");
  EXPECT_EQ(rowText(screen, 25),
            rowWith(1, "Do you want to play again? (Y/N)            MISSILES DESTROYED = 5"));
}

using KeyLabelLine = ScreenTest;

TEST_F(KeyLabelLine, OnShowsTheKeyNumbersOnRow25AndReservesIt) {
  screen.setKeyLabelLine(true);
  const std::string row = rowText(screen, 25);
  // Labels are 8 columns apart, so key 9 starts at index 64. Key 10 has two digits and is checked
  // separately at index 72.
  for (int key = 1; key <= 9; ++key) {
    EXPECT_EQ(row[static_cast<std::size_t>((key - 1) * 8)], '0' + key) << key;
  }
  EXPECT_EQ(row.substr(72, 2), "10");
  EXPECT_EQ(rowText(screen, 24), rowWith(1, ""));
  EXPECT_THROW(screen.locateText(25, 1), ProgramEnd);
}

TEST_F(KeyLabelLine, OffBlanksRow25AndFreesIt) {
  screen.setKeyLabelLine(true);
  screen.setKeyLabelLine(false);
  // Every pixel of row 25, y 336-349, is read, so leftovers too small or odd to read back as a
  // character are caught too.
  for (int y = 14 * 24; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x)
      ASSERT_EQ(screen.pixel(x, y), 0);
  }
  screen.locateText(25, 1);
  EXPECT_EQ(screen.textRow(), 25);
}

TEST_F(KeyLabelLine, SwitchingToTheStateItIsInChangesNothing) {
  screen.locateText(25, 1);
  screen.printText("KEPT");
  // Switching off blanks row 25 when the labels are on, so the text surviving shows that the call
  // did nothing to the row.
  screen.setKeyLabelLine(false);
  EXPECT_EQ(rowText(screen, 25), rowWith(1, "KEPT"));

  screen.setKeyLabelLine(true);
  // Painting over the labels makes a redraw visible: it would put 15 or 0 at the pixel checked
  // below instead of 4.
  screen.fillBox({0, 14 * 24}, {639, 349}, 4);
  screen.setKeyLabelLine(true);
  EXPECT_EQ(screen.pixel(4, 14 * 24 + 7), 4);
}

// Switching the labels on moves the position from row 25, column 30 to row 24, column 1. Left on
// row 25, the next text would overwrite the labels.
TEST_F(KeyLabelLine, TextAtRow25MovesUpWhenTheLabelsTakeIt) {
  screen.locateText(25, 30);
  screen.setKeyLabelLine(true);
  screen.printText("X");
  EXPECT_EQ(rowText(screen, 24), rowWith(1, "X"));
  EXPECT_EQ(cellCharacter(screen, 25, 1), '1');
}

}  // namespace
}  // namespace services::testing
