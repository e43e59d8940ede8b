/*
 * Checks the screen's drawing operations, from colour codes to cell writes, scrolling and the
 * beep, with no script running. A test sets the window, the cursor or the current attribute, calls
 * an operation and reads cells and cursor back, because the operations take place and colour from
 * that shared screen state. The last tests drive the same operations past the edges of the screen,
 * where they must clip or clamp.
 */
#include "screen/video.h"

#include "screen_fixture.h"

namespace peliotre::testing {
namespace {

using VideoTest = ScreenTest;

TEST(AttributeTest, EveryColourNumberNormalAndReverse) {
  struct Case {
    uint8_t colour;
    DisplayAttribute normal, reverse, reverse_bright;
  };
  // Colour bits 1 and 2 swap places on the way to the screen: colour 2 gives foreground 4 and
  // colour 4 gives foreground 2. Normal text adds the intensity bit 08h, so colour 2 is 0Ch.
  // Reverse moves the colour to the background over a black foreground, 40h, and a bright
  // background adds 80h, C0h.
  const Case cases[] = {{0, 0x08, 0x00, 0x80}, {1, 0x09, 0x10, 0x90}, {2, 0x0C, 0x40, 0xC0},
                        {3, 0x0D, 0x50, 0xD0}, {4, 0x0A, 0x20, 0xA0}, {5, 0x0B, 0x30, 0xB0},
                        {6, 0x0E, 0x60, 0xE0}, {7, 0x0F, 0x70, 0xF0}};
  for (const Case& c : cases) {
    // The line, underline, blink and visible bits never reach the screen.
    LogicalAttribute plain = WithColourNumber(0x1B, c.colour);
    LogicalAttribute reverse = static_cast<LogicalAttribute>(plain | logical::kReverse);
    EXPECT_EQ(ToDisplayAttribute(plain, false), c.normal) << int(c.colour);
    EXPECT_EQ(ToDisplayAttribute(plain, true), c.normal) << int(c.colour);
    EXPECT_EQ(ToDisplayAttribute(reverse, false), c.reverse) << int(c.colour);
    EXPECT_EQ(ToDisplayAttribute(reverse, true), c.reverse_bright) << int(c.colour);
  }
}

TEST_F(VideoTest, ColourCodesSetCurrentAndFrameAttribute) {
  struct Case {
    uint8_t code;
    DisplayAttribute expected;
  };
  // The tens digit is the colour number and a units digit of 2 means reverse: 52 is colour 5
  // reversed, 30h, while 54 stays 0Bh like 50.
  const Case cases[] = {{50, 0x0B}, {52, 0x30}, {54, 0x0B}, {60, 0x0E}, {62, 0x60}, {20, 0x0C}, {0, 0x08}};
  for (const Case& c : cases) {
    SetColourCode(screen, c.code, 1);
    EXPECT_EQ(screen.state.current_attribute, c.expected) << int(c.code);
    EXPECT_EQ(screen.state.frame_attribute, c.expected) << int(c.code);
  }
  // The flag changes after the screen was built and still takes effect, so the screen must read it
  // at each use and not keep a copy from construction.
  bright_background = true;
  SetColourCode(screen, 62, 1);
  EXPECT_EQ(screen.state.current_attribute, 0xE0);
}

TEST(ColourCodeTest, DigitsAndFlagsBuildTheLogicalAttribute) {
  EXPECT_EQ(ColourCodeToLogical(62, 0), 0xC4);
  // The tens digit goes to the top three bits and the units digit is doubled: 62 gives 6 * 32 + 2
  // * 2 = C4h. Flags 3 add 11h to that.
  EXPECT_EQ(ColourCodeToLogical(62, 3), 0xD5);
  // 25 * 32 + 5 * 2 is 810, which wraps in the byte to 2Ah; an oversized code is not refused.
  EXPECT_EQ(ColourCodeToLogical(255, 0), ((25 * 32 + 5 * 2) % 256));
}

TEST_F(VideoTest, ClearWindowOfOneCellClearsItAndLeavesTheCursorOnIt) {
  FillScreen('x');
  SetTextWindow(screen, 3, 3, 7, 7);
  screen.state.current_attribute = 0x4E;
  ClearWindow(screen);
  // A cleared cell holds character 0, not a space, unlike the blanks that scrolling leaves.
  EXPECT_EQ(CharAt(3, 7), 0);
  EXPECT_EQ(AttributeAt(3, 7), 0x0F);  // never the current attribute
  EXPECT_EQ(Text(3, 5, 5), "xx.xx");
  EXPECT_EQ(Text(2, 7, 1), "x");
  EXPECT_EQ(Text(4, 7, 1), "x");
  EXPECT_EQ(Cursor().row, 3);
  EXPECT_EQ(Cursor().column, 7);
}

TEST_F(VideoTest, ScrollingBlanksInGreyInsideTheWindowOnly) {
  FillScreen('x');
  LabelRows();
  SetTextWindow(screen, 2, 5, 0, 9);
  ScrollWindowUp(screen);
  // Rows 2 to 5 held c, d, e, f; each takes the row below it, so c is lost and the cursor goes to
  // the start of the freed bottom row.
  EXPECT_EQ(Text(2, 0, 1), "d");
  EXPECT_EQ(Text(4, 0, 1), "f");
  EXPECT_EQ(Text(5, 0, 10), "          ");
  EXPECT_EQ(AttributeAt(5, 0), 0x07);
  EXPECT_EQ(Text(5, 10, 1), "x");  // beside the window
  EXPECT_EQ(Text(1, 0, 1), "b");
  EXPECT_EQ(Text(6, 0, 1), "g");
  EXPECT_EQ(Cursor().row, 5);
  EXPECT_EQ(Cursor().column, 0);

  // Scrolling down pushes the blank row 5 out again and frees row 2, where the cursor ends up.
  ScrollWindowDown(screen);
  EXPECT_EQ(Text(2, 0, 10), "          ");
  EXPECT_EQ(Text(3, 0, 1), "d");
  EXPECT_EQ(Text(5, 0, 1), "f");
  EXPECT_EQ(Cursor().row, 2);
}

TEST_F(VideoTest, FillRectSetsAttributesOrCharactersAndKeepsTheOther) {
  FillScreen('x');
  SetCursor(screen, 10, 10);
  // The order is top, bottom, left, right, so this covers rows 1 to 2 and columns 3 to 4, both
  // ends included.
  FillRect(screen, 1, 2, 3, 4, kFillAttribute, 0x70);
  EXPECT_EQ(AttributeAt(1, 3), 0x70);
  EXPECT_EQ(AttributeAt(2, 4), 0x70);
  EXPECT_EQ(CharAt(2, 4), 'x');
  EXPECT_EQ(AttributeAt(2, 5), 0x07);
  FillRect(screen, 1, 1, 3, 3, 0, '#');
  EXPECT_EQ(CharAt(1, 3), '#');
  EXPECT_EQ(AttributeAt(1, 3), 0x70);
  EXPECT_EQ(Cursor().row, 10);
  EXPECT_EQ(Cursor().column, 10);
}

TEST_F(VideoTest, BlankCellKeepsTheAttributeAndWriteCellPairDoesNotMove) {
  screen.cells.Write(4, 4, Cell{'z', 0x1E});
  SetCursor(screen, 4, 4);
  EXPECT_EQ(ReadCellAttribute(screen), 0x1E);
  BlankCell(screen);
  EXPECT_EQ(CharAt(4, 4), 0);
  EXPECT_EQ(AttributeAt(4, 4), 0x1E);
  screen.state.current_attribute = 0x0C;
  WriteCellPair(screen, 2, 0x82, 0xA0);
  EXPECT_EQ(CharAt(4, 4), 0x82);
  EXPECT_EQ(CharAt(4, 5), 0xA0);
  EXPECT_EQ(AttributeAt(4, 5), 0x0C);
  EXPECT_EQ(Cursor().column, 4);
  PutCharAdvance(screen, 'q');
  EXPECT_EQ(CharAt(4, 4), 'q');
  EXPECT_EQ(Cursor().column, 5);
}

TEST_F(VideoTest, ClassifyCellFindsTheHalvesOfDoubleByteCharacters) {
  const uint8_t row[] = {'A', 'B', 0x82, 0xA0, 0x88, 0x9F, 'C', 0x82};
  for (int i = 0; i < 8; ++i) screen.cells.Write(6, i, Cell{row[i], 0x07});
  // 2 marks a first half, 1 a second half and 0 a single byte. In Shift JIS 9Fh could itself start
  // a character, so the cells before it have to decide. The last 82h counts as a first half though
  // no second half was written after it.
  const uint8_t expected[] = {0, 0, 2, 1, 2, 1, 0, 2};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ClassifyCell(screen, 6, i), expected[i]) << i;
}

TEST_F(VideoTest, CursorShapeFollowsShowAndHide) {
  HideCursor(screen);
  EXPECT_EQ(screen.state.cursor_hidden, 1);
  EXPECT_EQ(screen.cells.cursor_shape(), CursorShape::kHidden);
  ShowCursor(screen);
  EXPECT_EQ(screen.state.cursor_hidden, 0);
  EXPECT_EQ(screen.cells.cursor_shape(), CursorShape::kUnderline);
}

// The terminal times the tone: a beep never holds the main loop.
TEST_F(VideoTest, BeepRingsWithoutWaitingUnlessBeepOff) {
  uint64_t before = clock.TotalMicros();
  Beep(screen);
  EXPECT_EQ(speaker.beeps, 1);
  EXPECT_EQ(clock.TotalMicros(), before);

  beep_off = true;
  before = clock.TotalMicros();
  Beep(screen);
  EXPECT_EQ(speaker.beeps, 1);
  EXPECT_EQ(clock.TotalMicros(), before);
}

// Callers such as an input field opened near the right edge drive the cell
// operations past the screen; nothing on the screen may change.
TEST_F(VideoTest, CellOperationsOutsideTheScreenLeaveItUnchanged) {
  FillScreen('x');
  SetCursor(screen, 24, 79);
  // Only the first byte fits in the last column; the second must be dropped, not wrapped to
  // another row.
  WriteCellPair(screen, 2, 'a', 'b');
  EXPECT_EQ(CharAt(24, 79), 'a');
  PutCharAdvance(screen, 'c');  // column 80
  PutCharAdvance(screen, 'd');  // column 81
  SetCursor(screen, 30, 200);
  PutCharAdvance(screen, 'e');
  BlankCell(screen);
  EXPECT_EQ(ReadCellAttribute(screen), 0x07);
  SetCursor(screen, -1, -5);
  PutCharAdvance(screen, 'f');
  // The part on the screen, rows 20 to 24 and columns 70 to 79, is still filled; the next
  // rectangle lies wholly above the screen and fills nothing.
  FillRect(screen, 20, 40, 70, 300, 0, '#');
  FillRect(screen, -10, -1, 0, 79, 0, '#');
  EXPECT_EQ(ClassifyCell(screen, 0, 200), 0);
  EXPECT_EQ(ClassifyCell(screen, 40, 3), 0);
  EXPECT_EQ(ClassifyCell(screen, 0, -3), 0);

  int changed = 0;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      uint8_t character = CharAt(row, column);
      bool filled = row >= 20 && column >= 70;
      // This cell lies on the screen and was properly written by the calls above, so it is left
      // out of the count.
      if (row == 24 && column == 79) continue;
      if (filled ? character != '#' : character != 'x') ++changed;
    }
  }
  EXPECT_EQ(changed, 0);
}

TEST_F(VideoTest, ScrollingAWindowThatReachesPastTheScreenStaysOnIt) {
  FillScreen('x');
  LabelRows();
  SetTextWindow(screen, 22, 30, 70, 90);
  ScrollWindowUp(screen);
  EXPECT_EQ(Text(22, 70, 1), "x");
  EXPECT_EQ(AttributeAt(24, 75), 0x07);
  EXPECT_EQ(Text(24, 70, 10), "          ");  // pulled up from off the screen
  EXPECT_EQ(Text(24, 69, 1), "x");
  ScrollWindowDown(screen);
  EXPECT_EQ(Text(22, 70, 10), "          ");
  // Column 0 is left of the window, and the label of row 23 is 'a' + 23, which happens to be 'x'
  // too.
  EXPECT_EQ(Text(23, 0, 1), "x");
}

TEST_F(VideoTest, ClassifyCellClampsItsColumnToTheLastOne) {
  screen.cells.Write(2, 78, Cell{0x82, 0x07});
  screen.cells.Write(2, 79, Cell{0xA0, 0x07});
  EXPECT_EQ(ClassifyCell(screen, 2, 79), 1);
  // Column 120 is read as column 79, the second half of the pair that starts in column 78.
  EXPECT_EQ(ClassifyCell(screen, 2, 120), 1);
}

}  // namespace
}  // namespace peliotre::testing
