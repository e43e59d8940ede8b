/*
 * Turns a stream of bytes into cursor moves and characters inside the text window. InterpretByte
 * tests in a fixed order: an open sequence, a waiting lead byte, a control, and last a character
 * to draw. What must survive from one byte to the next is kept in screen.parser and in
 * pending_wrap: a character that fills the right column leaves the cursor there, and the line
 * changes only when the next one is drawn. DisplayBytes writes runs of plain characters directly
 * and leaves the rest to InterpretByte.
 */
#include "screen/display.h"

#include <cstring>

#include "screen/escape_interpreter.h"
#include "common/text_ops.h"
#include "screen/screen.h"
#include "screen/video.h"

namespace peliotre {
namespace {

constexpr uint8_t kBel = 0x07, kBs = 0x08, kTab = 0x09, kLf = 0x0A, kVt = 0x0B, kFf = 0x0C, kCr = 0x0D;
constexpr uint8_t kSub = 0x1A, kEsc = 0x1B, kRs = 0x1E;

// The start of the next line: one row down at the left column, or a scroll
// on the bottom row.
void NextLineStart(Screen& screen) {
  // No SetCursor follows the scroll, so the cursor is then where ScrollWindowUp leaves it.
  // LineFeed, which must keep the column, sets it again itself.
  const TextWindow& w = screen.state.window;
  CursorPosition cursor = GetCursor(screen);
  if (cursor.row < w.bottom)
    SetCursor(screen, cursor.row + 1, w.left);
  else
    ScrollWindowUp(screen);
}

// From the left column the cursor goes to the right column of the row above; in the window's top
// left corner it stays. No cell is erased.
void Backspace(Screen& screen) {
  const TextWindow& w = screen.state.window;
  CursorPosition cursor = GetCursor(screen);
  if (cursor.column > w.left)
    SetCursor(screen, cursor.row, cursor.column - 1);
  else if (cursor.row > w.top)
    SetCursor(screen, cursor.row - 1, w.right);
}

void CursorUp(Screen& screen) {
  CursorPosition cursor = GetCursor(screen);
  if (cursor.row > screen.state.window.top) SetCursor(screen, cursor.row - 1, cursor.column);
}

// Cells passed over by a TAB lose their character, not their attribute.
void BlankCells(Screen& screen, int row, int from, int to) {
  // BlankCell works at the cursor, so the cursor is moved along and ends on the last cell blanked;
  // the caller must place it afterwards. Nothing happens when from is greater than to.
  for (int column = from; column <= to; ++column) {
    SetCursor(screen, row, column);
    BlankCell(screen);
  }
}

void Tabulate(Screen& screen) {
  ScreenState& state = screen.state;
  const TextWindow& w = state.window;
  CursorPosition cursor = GetCursor(screen);
  screen.parser.tab_start = static_cast<uint8_t>(cursor.column);
  int tab_start = cursor.column;
  int row = cursor.row;
  int column = cursor.column;
  bool wrapped = false;
  // An owed wrap is carried out first, and the TAB then counts from the start of the new row: it
  // lands 8 columns right of the window's left edge.
  if (state.pending_wrap && !state.no_wrap) {
    state.pending_wrap = 0;
    if (column == w.right) {
      if (row < w.bottom) {
        ++row;
      } else {
        ScrollWindowUp(screen);
        row = w.bottom;
      }
      column = w.left + 8;
      wrapped = true;
    }
  }
  if (!wrapped) {
    // Stops are multiples of 8 counted from screen column 0, not from the window's left edge:
    // column 10 goes to 16, and column 16 to 24.
    int stop = (column / 8) * 8 + 8;
    if (stop <= w.right) {
      column = stop;
    } else {
      // No stop is left on this row. With the right column at 79, column 75 would go to 80, so the
      // cursor waits at 79 and owes the wrap.
      state.pending_wrap = 1;
      column = w.right;
    }
  }
  // A column left of the start means the TAB went to a new row, so blanking begins at that row's
  // left edge. The cell the cursor lands on is not blanked.
  if (column > tab_start)
    BlankCells(screen, row, tab_start, column - 1);
  else if (column < tab_start)
    BlankCells(screen, row, w.left, column - 1);
  SetCursor(screen, row, column);
}

void ObeyControl(Screen& screen, uint8_t byte) {
  const TextWindow& w = screen.state.window;
  switch (byte) {
    case kBel: Beep(screen); break;
    case kBs: Backspace(screen); break;
    case kTab: Tabulate(screen); break;
    case kLf: LineFeed(screen); break;
    case kVt: CursorUp(screen); break;
    case kFf: CursorRight(screen); break;
    case kCr: SetCursor(screen, GetCursor(screen).row, w.left); break;
    case kSub: ClearWindow(screen); break;
    // A count other than 0 marks the sequence as open: InterpretByte hands the following bytes to
    // SequenceByte.
    case kEsc: screen.parser.sequence_count = 1; break;
    case kRs: SetCursor(screen, w.top, w.left); break;
    default: break;
  }
}

// Must name the same bytes as ObeyControl: a control missing here never gets there but is drawn as
// a character, as 01h is.
bool IsControl(uint8_t byte) {
  switch (byte) {
    case kBel: case kBs: case kTab: case kLf: case kVt: case kFf: case kCr: case kSub: case kEsc: case kRs:
      return true;
    default:
      return false;
  }
}

void DrawSingleByte(Screen& screen, uint8_t byte) {
  ScreenState& state = screen.state;
  const TextWindow& w = state.window;
  // The cursor may have been moved since the wrap was owed, so the line changes only if it is
  // still in the right column. With no-wrap set, the new character overwrites that column.
  if (state.pending_wrap && !state.no_wrap) {
    state.pending_wrap = 0;
    if (GetCursor(screen).column == w.right) NextLineStart(screen);
  }
  WriteCellPair(screen, 1, byte, 0);
  CursorPosition cursor = GetCursor(screen);
  if (cursor.column + 1 <= w.right)
    SetCursor(screen, cursor.row, cursor.column + 1);
  else
    state.pending_wrap = 1;
}

// A double-byte character never starts in the right column, not even with
// no-wrap set.
void DrawDoubleByte(Screen& screen, uint8_t lead, uint8_t trail) {
  ScreenState& state = screen.state;
  const TextWindow& w = state.window;
  if (state.pending_wrap && !state.no_wrap) state.pending_wrap = 0;
  if (GetCursor(screen).column == w.right) NextLineStart(screen);
  WriteCellPair(screen, 2, lead, trail);
  CursorPosition cursor = GetCursor(screen);
  // With the right column at 79, a pair at 77 leaves the cursor at 79 and owes nothing; the next
  // pair finds it there and moves to the next line first. A pair at 78 fills 79 and owes the wrap.
  if (cursor.column + 2 <= w.right) {
    SetCursor(screen, cursor.row, cursor.column + 2);
  } else {
    // The trail filled the right column: the cursor waits there to wrap.
    state.pending_wrap = 1;
    SetCursor(screen, cursor.row, w.right);
  }
}

void ClassifyAndDraw(Screen& screen, uint8_t byte) {
  EscapeParser& parser = screen.parser;
  // In JIS mode 21h to 7Eh are lead bytes; another byte that gets this far ends the mode and is
  // drawn alone. Controls are obeyed earlier and leave the mode on.
  if (parser.jis_mode) {
    if (byte >= 0x21 && byte <= 0x7E) {
      parser.lead_byte = byte;
      return;
    }
    parser.jis_mode = 0;
    DrawSingleByte(screen, byte);
    return;
  }
  if (!screen.state.graphic_mode && IsLeadByteFixed(byte)) {
    parser.lead_byte = byte;
    return;
  }
  DrawSingleByte(screen, byte);
}

// The plain characters at the start of bytes that fit on the cursor's row
// up to the window's right column, written as DisplayByte would write them
// one by one: the cells, then the cursor once. Returns how many.
size_t WritePlainRun(Screen& screen, const uint8_t* bytes, size_t count) {
  // Call only while NothingPending holds, since an owed wrap or a waiting lead byte is not looked
  // at here.
  CellStore& cells = screen.cells;
  const int row = cells.cursor_row(), column = cells.cursor_column();
  const int right = screen.state.window.right;
  // From beyond the right column each character owes the wrap at once.
  if (column > right) return 0;
  const size_t room = static_cast<size_t>(right - column + 1);
  const size_t limit = count < room ? count : room;
  const DisplayAttribute attribute = screen.state.current_attribute;
  size_t n = 0;
  for (; n < limit && IsPlainCharacter(bytes[n]); ++n) cells.Write(row, column + static_cast<int>(n), Cell{bytes[n], attribute});
  if (n == 0) return 0;
  const int last = column + static_cast<int>(n) - 1;
  if (last < right) {
    cells.SetCursor(row, last + 1);
  } else {
    // The last one filled the right column: the cursor waits there to wrap.
    cells.SetCursor(row, right);
    screen.state.pending_wrap = 1;
  }
  return n;
}

}  // namespace

void LineFeed(Screen& screen) {
  const TextWindow& w = screen.state.window;
  CursorPosition cursor = GetCursor(screen);
  if (cursor.row < w.bottom) {
    SetCursor(screen, cursor.row + 1, cursor.column);
  } else {
    ScrollWindowUp(screen);
    SetCursor(screen, w.bottom, cursor.column);
  }
}

void CursorRight(Screen& screen) {
  const TextWindow& w = screen.state.window;
  CursorPosition cursor = GetCursor(screen);
  if (cursor.column < w.right)
    SetCursor(screen, cursor.row, cursor.column + 1);
  else if (!screen.state.no_wrap)
    NextLineStart(screen);
}

void ReverseIndex(Screen& screen) {
  const TextWindow& w = screen.state.window;
  CursorPosition cursor = GetCursor(screen);
  if (cursor.row > w.top) {
    SetCursor(screen, cursor.row - 1, cursor.column);
  } else {
    ScrollWindowDown(screen);
    SetCursor(screen, w.top, cursor.column);
  }
}

void InterpretByte(Screen& screen, uint8_t byte) {
  EscapeParser& parser = screen.parser;
  if (parser.sequence_count != 0) {
    SequenceByte(screen, byte);
    return;
  }
  if (parser.lead_byte != 0) {
    parser.trail_byte = byte;
    // The lead is cleared before drawing, so the next byte starts afresh. The byte after a lead is
    // its trail whatever its value, even a control.
    uint8_t lead = parser.lead_byte;
    parser.lead_byte = 0;
    DrawDoubleByte(screen, lead, byte);
    return;
  }
  if (IsControl(byte)) {
    ObeyControl(screen, byte);
    return;
  }
  ClassifyAndDraw(screen, byte);
}

void DisplayBytes(Screen& screen, const uint8_t* bytes, size_t count) {
  size_t i = 0;
  while (i < count) {
    // With 10 plain characters at column 75 and the right column at 79, the run writes 5 and owes
    // the wrap. The sixth goes through InterpretByte, which changes the line, and the other 4 are
    // a run again.
    size_t written = NothingPending(screen) ? WritePlainRun(screen, bytes + i, count - i) : 0;
    if (written > 0) {
      i += written;
      continue;
    }
    InterpretByte(screen, bytes[i++]);
  }
}

void PutString(Screen& screen, const char* text) {
  DisplayBytes(screen, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

}  // namespace peliotre
