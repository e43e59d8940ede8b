/*
 * Feeds text, control bytes and escape sequences to the interpreter and checks the cells, the
 * cursor, the attribute and the parser state they leave behind. The fixture holds the screen and
 * the helpers that feed it and read it back. The table tests set window, cursor or attribute
 * directly, feed one input and compare, and most of them put a new Screen in place for each case.
 * A sequence_count of 0 at the end means that the parser is ready for plain text again. The last
 * test uses random bytes and checks only what must hold for any input.
 */
#include <random>

#include "screen/snapshot.h"
#include "screen_fixture.h"

namespace peliotre::testing {
namespace {

using InterpreterTest = ScreenTest;

// row and column are where the cursor must end, counted from 0, while the sequences count from 1:
// "\x1b[5;10H" ends at row 4, column 9.
struct CursorCase {
  const char* name;
  TextWindow window;
  int start_row, start_column;
  std::string input;
  int row, column;
};

// Row 24 exists on the screen but lies below this window, so tests can use it to see that nothing
// outside the window is touched.
const TextWindow kFull{0, 23, 0, 79};
const TextWindow kInner{5, 10, 20, 40};

TEST_F(InterpreterTest, CursorAddressingAndMovesStayInsideTheWindow) {
  // The two bytes of a direct address are positions plus 20h: 0x25 and 0x30 give row 5, column 16.
  // Moves that go too far stop at the window edge, but an invalid sequence such as the one with
  // 123 leaves the cursor where it was. Backspace, form feed and ESC E may change the row: in
  // kInner, backspace at row 7, column 20 goes to row 6, column 40.
  const CursorCase cases[] = {
      {"address", kFull, 0, 0, "\x1b[5;10H", 4, 9},
      {"address with f", kFull, 0, 0, "\x1b[2;3f", 1, 2},
      {"address zero counts as one", kFull, 9, 9, "\x1b[0;0H", 0, 0},
      {"address home", kFull, 9, 9, "\x1b[H", 0, 0},
      {"address beyond clamps", kFull, 0, 0, "\x1b[99;99H", 23, 79},
      {"address is not window relative", kInner, 7, 30, "\x1b[8;25H", 7, 24},
      {"address clamps into the window", kInner, 7, 30, "\x1b[1;1H", 5, 20},
      {"spaces are skipped", kFull, 0, 0, "\x1b[ 5 ; 10 H", 4, 9},
      {"three digits are invalid", kFull, 3, 3, "\x1b[123;1H", 3, 3},
      {"up at the top", kFull, 0, 7, "\x1b[3A", 0, 7},
      {"up one", kFull, 5, 7, "\x1b[A", 4, 7},
      {"up stops at the top", kInner, 7, 30, "\x1b[9A", 5, 30},
      {"down stops at the bottom", kFull, 5, 7, "\x1b[30B", 23, 7},
      {"right", kFull, 5, 7, "\x1b[5C", 5, 12},
      {"right stops at the edge", kInner, 7, 30, "\x1b[99C", 7, 40},
      {"left zero counts as one", kFull, 5, 7, "\x1b[0D", 5, 6},
      {"left stops at the edge", kInner, 7, 30, "\x1b[20D", 7, 20},
      {"direct address", kFull, 0, 0, "\x1b=\x25\x30", 5, 16},
      {"direct address below 20h counts as 20h", kFull, 9, 9, "\x1b=\x01\x0d", 0, 0},
      {"direct address clamps", kInner, 7, 30, "\x1b=\xff\xff", 10, 40},
      {"save and restore", kFull, 3, 4, "\x1b[s\x1b[20;20H\x1b[u", 3, 4},
      {"save needs nothing between", kFull, 3, 4, "\x1b[s\x1b[20;20H\x1b[1s\x1b[u", 3, 4},
      {"backspace", kFull, 5, 3, "\b", 5, 2},
      {"backspace to the row above", kInner, 7, 20, "\b", 6, 40},
      {"backspace at home", kInner, 5, 20, "\b", 5, 20},
      {"vertical tab", kFull, 5, 3, "\x0b", 4, 3},
      {"vertical tab at the top", kInner, 5, 30, "\x0b", 5, 30},
      {"carriage return", kInner, 7, 30, "\r", 7, 20},
      {"line feed keeps the column", kFull, 5, 30, "\n", 6, 30},
      {"record separator homes", kInner, 7, 30, "\x1e", 5, 20},
      {"form feed", kFull, 5, 30, "\x0c", 5, 31},
      {"form feed at the right edge", kInner, 7, 40, "\x0c", 8, 20},
      {"ESC E", kInner, 7, 30, "\x1b" "E", 8, 20},
      {"ESC D", kFull, 5, 30, "\x1b" "D", 6, 30},
      {"ESC M", kFull, 5, 30, "\x1bM", 4, 30},
      {"unknown after ESC is dropped", kFull, 5, 30, "\x1bZ", 5, 30},
  };
  for (const CursorCase& c : cases) {
    // A new screen keeps a saved cursor, a pending wrap or a mode of one case from reaching the
    // next.
    Screen fresh{speaker, clock, beep_off, bright_background};
    screen = fresh;
    screen.state.window = c.window;
    SetCursor(screen, c.start_row, c.start_column);
    Feed(c.input);
    EXPECT_EQ(Cursor().row, c.row) << c.name;
    EXPECT_EQ(Cursor().column, c.column) << c.name;
    EXPECT_EQ(screen.parser.sequence_count, 0) << c.name;
  }
}

TEST_F(InterpreterTest, ColourSequencesStartFromWhiteEveryTime) {
  struct Case {
    const char* input;
    DisplayAttribute expected;
  };
  // Inputs that begin with red show whether the second sequence counted: a rejected one leaves
  // 0x0C, while an accepted one starts again from white, so even an empty list gives 0x0F. The
  // length limit lies between the two cases with 10 and 12 bytes.
  const Case cases[] = {
      {"\x1b[31m", 0x0C},
      {"\x1b[31m\x1b[7m", 0x70},          // reverse white, not reverse red
      {"\x1b[1;31;47m", 0x70},
      {"\x1b[31m\x1b[m", 0x0F},
      {"\x1b[31m\x1b[0m", 0x0F},
      {"\x1b[32m", 0x0A},
      {"\x1b[33m", 0x0E},
      {"\x1b[34m", 0x09},
      {"\x1b[35m", 0x0D},
      {"\x1b[36m", 0x0B},
      {"\x1b[30m", 0x08},
      {"\x1b[38m", 0x08},
      {"\x1b[39m", 0x0C},
      {"\x1b[44m", 0x10},
      {"\x1b[41m", 0x40},
      {"\x1b[17m", 0x0C},
      {"\x1b[18m", 0x09},
      {"\x1b[22m", 0x0B},
      {"\x1b[7;21m", 0x60},
      {"\x1b[2;4;5;8;16m", 0x0F},         // no visible effect
      {"\x1b[31m\x1b[123m", 0x0C},         // three digits: invalid
      {"\x1b[31m\x1b[?32m", 0x0C},
      {"\x1b[31m\x1b[0;0;0;0;0;32m", 0x0C},  // 12 bytes before the final
      {"\x1b[0;0;0;0;32m", 0x0A},          // 10 bytes: still valid
      {"\x1b[0;0;0;0;0;0;0;32m", 0x0F},    // beyond the seventh value: not kept
      {"\x1b[31m\x1b[;;;;;;;;;7m", 0x0F},  // ten values, the last not kept
      {"\x1b[31m\x1b[;;;;;;;;123m", 0x0C}, // but still checked
  };
  for (const Case& c : cases) {
    // The screen is not renewed between cases, so the attribute is put back by hand; a sequence
    // without effect can only be seen against a known value.
    screen.state.current_attribute = 0x0F;
    Feed(c.input);
    // The + 1 leaves the first ESC out of the failure message, where it could act on the terminal
    // that shows it.
    EXPECT_EQ(screen.state.current_attribute, c.expected) << c.input + 1;
    EXPECT_EQ(screen.parser.sequence_count, 0) << c.input + 1;
  }
  // The flag takes effect on the existing screen. The background now carries the high bit, 0x30
  // with 0x80 giving 0xB0, where the cases above had values such as 0x10 and 0x40.
  bright_background = true;
  Feed("\x1b[46m");
  EXPECT_EQ(screen.state.current_attribute, 0xB0);
}

TEST_F(InterpreterTest, TextIsWrittenInTheCurrentAttribute) {
  // A colour change applies to what is written after it: A and B keep 0x0E although the attribute
  // is back to 0x0F before C.
  Feed("\x1b[33mAB\x1b[mC");
  EXPECT_EQ(Text(0, 0, 3), "ABC");
  EXPECT_EQ(AttributeAt(0, 0), 0x0E);
  EXPECT_EQ(AttributeAt(0, 1), 0x0E);
  EXPECT_EQ(AttributeAt(0, 2), 0x0F);
}

TEST_F(InterpreterTest, SequencesEndSilentlyAndSwallowTheirBytes) {
  struct Case {
    const char* name;
    std::string input;
    std::string shown;
  };
  // shown is what remains as text once the sequence has ended; the byte that ends it is swallowed
  // too, so "\x1b[5!XY" leaves XY. In the first case n does not end the sequence, A does, and only
  // B and C are printed.
  const Case cases[] = {
      {"unlisted final keeps collecting", "\x1b[6nABC", "BC"},
      {"byte below 30h ends", "\x1b[5!XY", "XY"},
      {"byte above 75h ends", "\x1b[5zXY", "XY"},
      {"control byte ends", "\x1b[5\rXY", "XY"},
      {"14th byte ends", "\x1b[0;0;0;0;0;0;0mXY", "XY"},
      {"twelve bytes before the final", std::string("\x1b[") + "0;0;0;0;0;00" + "HXY", "XY"},
      {"erase with two digits", "\x1b[12JXY", "XY"},
      {"erase with a semicolon", "\x1b[1;KXY", "XY"},
      {"cursor mode needs >5", "\x1b[>3hXY", "XY"},
      {"ESC ESC", "\x1b\x1bXY", "XY"},
      {"designation swallows one byte", "\x1b(BXY", "XY"},
      {"graphic designation swallows one byte", "\x1b)xXY", "XY"},
  };
  for (const Case& c : cases) {
    Screen fresh{speaker, clock, beep_off, bright_background};
    screen = fresh;
    SetTextWindow(screen, 0, 23, 0, 79);
    // The cursor is kept in the CellStore, so a new one gives blank cells and also the home
    // position that the comparison relies on.
    screen.cells = CellStore{};
    Feed(c.input);
    // One column more than the expected text is read, so a stray byte printed after it fails the
    // case as well.
    EXPECT_EQ(Text(0, 0, static_cast<int>(c.shown.size()) + 1), c.shown + " ") << c.name;
    EXPECT_EQ(screen.parser.sequence_count, 0) << c.name;
    EXPECT_EQ(screen.state.cursor_hidden, 0) << c.name;
  }
}

// The flag in the state and the cursor shape in the cells must change together, so both are
// checked after each sequence.
TEST_F(InterpreterTest, CursorModeFiveHidesAndShowsTheCursor) {
  Feed("\x1b[>5h");
  EXPECT_EQ(screen.state.cursor_hidden, 1);
  EXPECT_EQ(screen.cells.cursor_shape(), CursorShape::kHidden);
  Feed("\x1b[>5l");
  EXPECT_EQ(screen.state.cursor_hidden, 0);
  EXPECT_EQ(screen.cells.cursor_shape(), CursorShape::kUnderline);
}

struct Rectangle {
  int top, bottom, left, right;
};

// cleared lists the rectangles, with inclusive bounds, that together must be blank; cells outside
// them must be unchanged, and an empty list means that nothing may change.
struct EraseCase {
  const char* name;
  TextWindow window;
  int row, column;
  const char* input;
  std::vector<Rectangle> cleared;
  int end_row, end_column;
};

TEST_F(InterpreterTest, ErasesClearOnlyTheirPartOfTheWindow) {
  // Erasing from or to the cursor takes its own cell along and treats its row apart from the
  // others: J at row 7, column 30 of kInner clears columns 30 to 40 of that row and then rows 8 to
  // 10 in full width. The full erases also send the cursor to the top left of the window; the
  // partial ones leave it in place.
  const EraseCase cases[] = {
      {"2J inside a window", {5, 10, 0, 79}, 7, 7, "\x1b[2J", {{5, 10, 0, 79}}, 5, 0},
      {"2J in a narrow window", kInner, 7, 30, "\x1b[2J", {{5, 10, 20, 40}}, 5, 20},
      {"SUB", kInner, 7, 30, "\x1a", {{5, 10, 20, 40}}, 5, 20},
      {"ESC *", kInner, 7, 30, "\x1b*", {{5, 10, 20, 40}}, 5, 20},
      {"J to the end", kInner, 7, 30, "\x1b[J", {{7, 7, 30, 40}, {8, 10, 20, 40}}, 7, 30},
      {"0J on the bottom row", kInner, 10, 30, "\x1b[0J", {{10, 10, 30, 40}}, 10, 30},
      {"1J from the start", kInner, 7, 30, "\x1b[1J", {{7, 7, 20, 30}, {5, 6, 20, 40}}, 7, 30},
      {"1J on the top row", kInner, 5, 30, "\x1b[1J", {{5, 5, 20, 30}}, 5, 30},
      {"K", kFull, 3, 5, "\x1b[K", {{3, 3, 5, 79}}, 3, 5},
      {"0K", kInner, 7, 30, "\x1b[0K", {{7, 7, 30, 40}}, 7, 30},
      {"1K", kInner, 7, 30, "\x1b[1K", {{7, 7, 20, 30}}, 7, 30},
      {"2K", kInner, 7, 30, "\x1b[2K", {{7, 7, 20, 40}}, 7, 30},
      {"3K does nothing", kInner, 7, 30, "\x1b[3K", {}, 7, 30},
  };
  for (const EraseCase& c : cases) {
    Screen fresh{speaker, clock, beep_off, bright_background};
    screen = fresh;
    FillScreen('x');
    screen.state.window = c.window;
    // 0x4E differs both from the 0x07 of the filled cells and from the 0x0F expected in cleared
    // ones, so an erase that used the current attribute would be noticed.
    screen.state.current_attribute = 0x4E;
    SetCursor(screen, c.row, c.column);
    Feed(c.input);
    // Mismatches are counted over the whole screen, so a failing case gives one message and not up
    // to 2000.
    int wrong = 0;
    for (int row = 0; row < kScreenRows; ++row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        bool inside = false;
        for (const Rectangle& r : c.cleared)
          inside |= row >= r.top && row <= r.bottom && column >= r.left && column <= r.right;
        Cell expected = inside ? Cell{0, 0x0F} : Cell{'x', 0x07};
        if (screen.cells.Read(row, column) != expected) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << c.name;
    EXPECT_EQ(Cursor().row, c.end_row) << c.name;
    EXPECT_EQ(Cursor().column, c.end_column) << c.name;
    EXPECT_EQ(screen.state.window, c.window) << c.name;
  }
}

TEST_F(InterpreterTest, InsertLinesPushesTheRestDownInsideTheWindow) {
  // The rows are labelled a to y from the top, so a letter tells where a row came from. Inserting
  // two lines at row 3 moves d from row 3 to 5 and v from 21 to 23, while w and x are pushed out
  // of the window.
  LabelRows();
  SetCursor(screen, 3, 9);
  Feed("\x1b[2L");
  EXPECT_EQ(Text(2, 0, 1), "c");
  EXPECT_EQ(Text(3, 0, 1), " ");
  EXPECT_EQ(AttributeAt(3, 0), 0x07);
  EXPECT_EQ(Text(4, 0, 1), " ");
  EXPECT_EQ(Text(5, 0, 1), "d");
  EXPECT_EQ(Text(23, 0, 1), "v");
  EXPECT_EQ(Text(24, 0, 1), "y");  // outside the window
  EXPECT_EQ(Cursor().row, 3);
  EXPECT_EQ(Cursor().column, 0);
  EXPECT_EQ(screen.state.window, kFull);
}

TEST_F(InterpreterTest, DeleteLinesPullsTheRestUp) {
  LabelRows();
  SetCursor(screen, 3, 9);
  // d and e are removed, so f moves from row 5 to 3 and x from 23 to 21, and the two rows set free
  // at the bottom are blank.
  Feed("\x1b[2M");
  EXPECT_EQ(Text(2, 0, 1), "c");
  EXPECT_EQ(Text(3, 0, 1), "f");
  EXPECT_EQ(Text(21, 0, 1), "x");
  EXPECT_EQ(Text(22, 0, 1), " ");
  EXPECT_EQ(Text(23, 0, 1), " ");
  EXPECT_EQ(Text(24, 0, 1), "y");
  EXPECT_EQ(Cursor().row, 3);
  EXPECT_EQ(Cursor().column, 0);
  // The count is far larger than the rows that remain, so the window is blank from the cursor row
  // down, while c above it stays.
  Feed("\x1b[99M");
  EXPECT_EQ(Text(3, 0, 1), " ");
  EXPECT_EQ(Text(2, 0, 1), "c");
}

TEST_F(InterpreterTest, OnTheBottomRowDeleteDoesNothingAndInsertBlanks) {
  LabelRows();
  SetCursor(screen, 23, 4);
  // Here the delete does not even move the cursor to column 0, unlike the insert that follows.
  Feed("\x1b[M");
  EXPECT_EQ(Text(23, 0, 1), "x");
  EXPECT_EQ(Cursor().column, 4);
  Feed("\x1b[L");
  EXPECT_EQ(Text(23, 0, 1), " ");
  EXPECT_EQ(Text(22, 0, 1), "w");
  EXPECT_EQ(Cursor().column, 0);
}

TEST_F(InterpreterTest, ScrollingAtTheWindowEdges) {
  LabelRows();
  SetCursor(screen, 23, 6);
  Feed("\n");
  EXPECT_EQ(Text(22, 0, 1), "x");
  EXPECT_EQ(Text(23, 0, 1), " ");
  EXPECT_EQ(Cursor().row, 23);
  EXPECT_EQ(Cursor().column, 6);
  SetCursor(screen, 0, 6);
  // The line feed above already moved the rows up by one, so row 0 holds b, which the scroll down
  // now puts on row 1.
  Feed("\x1bM");
  EXPECT_EQ(Text(0, 0, 1), " ");
  EXPECT_EQ(Text(1, 0, 1), "b");
  EXPECT_EQ(Cursor().column, 6);
}

TEST_F(InterpreterTest, PendingWrapWaitsForTheNextCharacter) {
  // The text fills columns 0 to 79 exactly. The cursor stays on column 79 with the wrap only
  // noted, and it is B that moves on to row 1.
  std::string line(80, 'a');
  Feed(line);
  EXPECT_EQ(Cursor().row, 0);
  EXPECT_EQ(Cursor().column, 79);
  EXPECT_EQ(screen.state.pending_wrap, 1);
  Feed("B");
  EXPECT_EQ(Text(1, 0, 1), "B");
  EXPECT_EQ(Cursor().column, 1);

  // 80 characters and CR LF make one line; with LF alone the next
  // character wraps once more and leaves an empty line.
  SetCursor(screen, 5, 0);
  Feed(line + "\r\nC");
  EXPECT_EQ(Text(6, 0, 1), "C");
  SetCursor(screen, 10, 0);
  // The line feed goes to row 11 but keeps column 79 and the pending wrap, so D wraps again and
  // lands on row 12.
  Feed(line + "\nD");
  EXPECT_EQ(Text(11, 0, 2), "  ");
  EXPECT_EQ(Text(12, 0, 1), "D");
}

TEST_F(InterpreterTest, PendingWrapOnTheBottomRowScrolls) {
  SetCursor(screen, 23, 0);
  // Z triggers the wrap on the last row of the window, so the full row moves up to 22 and Z stands
  // alone on 23.
  Feed(std::string(80, 'a') + "Z");
  EXPECT_EQ(Text(22, 78, 2), "aa");
  EXPECT_EQ(Text(23, 0, 2), "Z ");
  EXPECT_EQ(Cursor().row, 23);
}

TEST_F(InterpreterTest, NoWrapOverwritesTheRightColumn) {
  screen.state.no_wrap = 1;
  // The letters a take columns 0 to 78 and X column 79; Y and then Z replace it there, and nothing
  // reaches row 1.
  Feed(std::string(79, 'a') + "XYZ");
  EXPECT_EQ(Text(0, 78, 2), "aZ");
  EXPECT_EQ(Text(1, 0, 1), " ");
  // A form feed at the right edge would otherwise go on to the next row; with no_wrap set it stays
  // in column 79.
  Feed("\x0c");
  EXPECT_EQ(Cursor().column, 79);
  EXPECT_EQ(Cursor().row, 0);
}

TEST_F(InterpreterTest, TabStopsEveryEightColumnsBlankThePassedCells) {
  for (int column = 0; column < 80; ++column) screen.cells.Write(0, column, Cell{'x', 0x1E});
  SetCursor(screen, 0, 3);
  // From column 3 the next stop is 8, so the five cells 3 to 7 are blanked and the x at column 8
  // stays.
  Feed("\t");
  EXPECT_EQ(Cursor().column, 8);
  EXPECT_EQ(Text(0, 2, 7), "x.....x");
  EXPECT_EQ(AttributeAt(0, 3), 0x1E);  // attribute kept
  EXPECT_EQ(screen.parser.tab_start, 3);

  // The stop after column 77 would be 80, off the row, so the cursor halts at 79 with a wrap
  // pending. Cells 77 and 78 are blanked and 79 keeps its x; the next TAB then starts from this
  // pending wrap.
  SetCursor(screen, 0, 77);
  Feed("\t");
  EXPECT_EQ(Cursor().column, 79);
  EXPECT_EQ(screen.state.pending_wrap, 1);
  EXPECT_EQ(Text(0, 76, 4), "x..x");

  for (int column = 0; column < 80; ++column) screen.cells.Write(1, column, Cell{'x', 0x1E});
  Feed("\t");  // wraps to the next row at left + 8
  EXPECT_EQ(Cursor().row, 1);
  EXPECT_EQ(Cursor().column, 8);
  EXPECT_EQ(Text(1, 0, 9), "........x");
  EXPECT_EQ(screen.state.pending_wrap, 0);
}

TEST_F(InterpreterTest, ALeadByteTakesAnyByteAsItsTrail) {
  // The CR is stored in column 1 as the second half of the pair and does not move the cursor, so X
  // follows in column 2.
  Feed("\x82\rX");
  EXPECT_EQ(CharAt(0, 0), 0x82);
  EXPECT_EQ(CharAt(0, 1), 0x0D);
  EXPECT_EQ(Text(0, 2, 1), "X");
  Feed("\x88\x1b[31m");  // the ESC is a trail; the rest is text
  EXPECT_EQ(CharAt(0, 4), 0x1B);
  EXPECT_EQ(Text(0, 5, 4), "[31m");
}

TEST_F(InterpreterTest, DoubleByteCharactersNeverStartInTheRightColumn) {
  // The pair does not fit at column 79, so a blank is left there and both bytes go to columns 0
  // and 1 of the next row.
  SetCursor(screen, 3, 79);
  Feed("\x82\xa0");
  EXPECT_EQ(CharAt(3, 79), ' ');
  EXPECT_EQ(CharAt(4, 0), 0x82);
  EXPECT_EQ(CharAt(4, 1), 0xA0);
  EXPECT_EQ(Cursor().row, 4);
  EXPECT_EQ(Cursor().column, 2);

  // Columns 78 and 79 are just enough for the pair, and the wrap is left to the X.
  SetCursor(screen, 6, 78);
  Feed("\x82\xa0X");
  EXPECT_EQ(CharAt(6, 78), 0x82);
  EXPECT_EQ(CharAt(6, 79), 0xA0);
  EXPECT_EQ(Text(7, 0, 1), "X");

  // no_wrap holds back single characters only: a pair that meets the right column still moves to
  // the next row.
  screen.state.no_wrap = 1;
  SetCursor(screen, 9, 79);
  Feed("\x82\xa0");
  EXPECT_EQ(CharAt(10, 0), 0x82);
}

TEST_F(InterpreterTest, KanjiModesDecideWhatALeadByteIs) {
  // In this mode printable bytes are taken in pairs. It is off again at the end although the input
  // holds no closing sequence, whereas after "\x1b$@" and one pair below it is still on until
  // "\x1b(B" arrives.
  Feed("\x1b$B\x30\x21 \x30");
  EXPECT_EQ(Text(0, 0, 4), "0! 0");
  EXPECT_EQ(Cursor().column, 4);
  EXPECT_EQ(screen.parser.jis_mode, 0);

  SetCursor(screen, 1, 0);
  Feed("\x1bK\x30\x21\x1bH\x30");
  EXPECT_EQ(Text(1, 0, 3), "0!0");
  EXPECT_EQ(screen.parser.jis_mode, 0);

  SetCursor(screen, 2, 0);
  Feed("\x1b$@\x30\x31");
  EXPECT_EQ(screen.parser.jis_mode, 1);
  Feed("\x1b(B\x32");
  EXPECT_EQ(screen.parser.jis_mode, 0);
  EXPECT_EQ(Text(2, 0, 4), "012 ");

  SetCursor(screen, 3, 0);
  // 0x82 and 0xE0 would start a pair outside graphic mode; here each takes one cell, and lead_byte
  // is 0 at the end because nothing waits for a trail.
  Feed("\x1b)3\x82\x41\xe0\x1b)0\xb1");  // graphic mode: single characters
  EXPECT_EQ(CharAt(3, 0), 0x82);
  EXPECT_EQ(CharAt(3, 1), 'A');
  EXPECT_EQ(CharAt(3, 2), 0xE0);
  EXPECT_EQ(CharAt(3, 3), 0xB1);  // half-width katakana is always single
  EXPECT_EQ(Cursor().column, 4);
  EXPECT_EQ(screen.parser.lead_byte, 0);
}

TEST_F(InterpreterTest, OtherControlBytesAreShownAndBelRings) {
  // Four bytes go in but only three cells are filled: BEL rings and takes no column.
  Feed("\x01\x7f\x1f\x07");
  EXPECT_EQ(CharAt(0, 0), 0x01);
  EXPECT_EQ(CharAt(0, 1), 0x7F);
  EXPECT_EQ(CharAt(0, 2), 0x1F);
  EXPECT_EQ(Cursor().column, 3);
  EXPECT_EQ(speaker.beeps, 1);
}

TEST_F(InterpreterTest, PutStringStopsAtTheTerminator) {
  // The string passes through the same interpreter as bytes from the line, so its colour and its
  // CR LF take effect.
  PutString(screen, "\x1b[32mOK\r\n");
  EXPECT_EQ(Text(0, 0, 2), "OK");
  EXPECT_EQ(AttributeAt(0, 0), 0x0A);
  EXPECT_EQ(Cursor().row, 1);
  EXPECT_EQ(Cursor().column, 0);
}

// Whatever arrives on the line, the state stays usable and the cursor stays
// on the screen (in windows at least nine columns wide: a TAB that wraps goes
// to the window's left column + 8).
TEST_F(InterpreterTest, RandomBytesKeepTheCursorOnTheScreen) {
  // The last window is exactly nine columns wide, the narrowest the rule above allows: a wrapped
  // TAB goes to 71 + 8 = 79, still on the screen. Others use the whole screen or a single row.
  const TextWindow windows[] = {kFull, {0, 24, 0, 79}, kInner, {1, 22, 0, 79}, {23, 23, 0, 79}, {0, 0, 71, 79}};
  std::mt19937 random(20261222);
  const char alphabet[] = "\x1b[;0123456789HfABCDJKLMsuhlm>=$()*EDMK\r\n\t\b\x0b\x0c\x1a\x1e\x82\xa0\xe0 ";
  int outside = 0;
  for (const TextWindow& window : windows) {
    Screen fresh{speaker, clock, beep_off, bright_background};
    screen = fresh;
    screen.state.window = window;
    for (int i = 0; i < 200000; ++i) {
      // Half of the bytes may have any value and half come from the alphabet, so sequences are
      // often completed and also often broken off.
      uint8_t byte = (random() & 1) ? static_cast<uint8_t>(random())
                                    : static_cast<uint8_t>(alphabet[random() % (sizeof alphabet - 1)]);
      DisplayByte(screen, byte);
      // Counting instead of asserting here keeps a fault from printing a message for each of the
      // 200000 bytes of a window.
      if (!CellStore::Inside(Cursor().row, Cursor().column)) ++outside;
    }
    // No input may change the window itself, not even the line operations that scroll only a part
    // of it.
    EXPECT_EQ(screen.state.window, window);
  }
  EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace peliotre::testing
