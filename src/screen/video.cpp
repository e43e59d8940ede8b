/*
 * Changes the cell store and ScreenState, from which TerminalRenderer later draws. Character
 * writes take their place from the store's cursor and their colour from current_attribute, so both
 * must be set beforehand. Scrolling and clearing work within the current text window and then move
 * the cursor to its left edge. Scrolling up also hands the leaving row to the history before it is
 * overwritten.
 */
#include "screen/video.h"

#include "common/text_ops.h"
#include "common/timers.h"
#include "platform/speaker.h"

namespace peliotre {
namespace {

// Keeps the low 8 bits without a range check: 256 becomes 0 and -1 becomes 255.
uint8_t Byte(int value) { return static_cast<uint8_t>(value); }

void BlankLine(CellStore& cells, int row, int left, int right) {
  cells.FillRowSpan(row, left, right, Cell{' ', kScrollBlankAttribute});
}

bool WindowIsEmpty(const TextWindow& window) { return window.top > window.bottom || window.left > window.right; }

// Only the terminal's own window keeps what leaves its top: a dialog's or a
// program's smaller window scrolls its rows away.
void KeepLeavingRow(Screen& screen) {
  // The test compares bounds, not slots, so a slot with exactly the default window's bounds also
  // feeds the history. The window must span columns 0 to 79 because a whole row is pushed.
  const TextWindow& w = screen.state.window;
  if (screen.history.capacity() == 0 || !(w == screen.state.default_window)) return;
  if (w.left != 0 || w.right != kScreenColumns - 1) return;
  Cell row[kScreenColumns];
  for (int column = 0; column < kScreenColumns; ++column) row[column] = screen.cells.Read(w.top, column);
  screen.history.Push(row);
}

}  // namespace

CursorPosition GetCursor(const Screen& screen) {
  return CursorPosition{screen.cells.cursor_row(), screen.cells.cursor_column()};
}

void SetCursor(Screen& screen, int row, int column) { screen.cells.SetCursor(row, column); }

void ShowCursor(Screen& screen) {
  screen.cells.SetCursorShape(CursorShape::kUnderline);
  screen.state.cursor_hidden = 0;
}

void HideCursor(Screen& screen) {
  screen.cells.SetCursorShape(CursorShape::kHidden);
  screen.state.cursor_hidden = 1;
}

void SetTextWindow(Screen& screen, int top, int bottom, int left, int right) {
  screen.state.window = TextWindow{Byte(top), Byte(bottom), Byte(left), Byte(right)};
}

void SetDefaultWindow(Screen& screen, int top, int bottom, int left, int right) {
  screen.state.default_window = TextWindow{Byte(top), Byte(bottom), Byte(left), Byte(right)};
}

// An empty window copies and blanks nothing, but the cursor still moves.
void ScrollWindowUp(Screen& screen) {
  const TextWindow& w = screen.state.window;
  CellStore& cells = screen.cells;
  if (!WindowIsEmpty(w)) {
    // Has to run before the copies, which overwrite the top row.
    KeepLeavingRow(screen);
    // Runs from the top down so that each row is read before it is overwritten; the other way
    // round, the bottom row would be repeated in every row. With top 0 and bottom 23 it makes 23
    // copies, then row 23 is blanked. A one-row window is only blanked.
    for (int row = w.top; row < w.bottom; ++row) cells.CopyRowSpan(row + 1, row, w.left, w.right);
    BlankLine(cells, w.bottom, w.left, w.right);
  }
  SetCursor(screen, w.bottom, w.left);
}

void ScrollWindowDown(Screen& screen) {
  const TextWindow& w = screen.state.window;
  CellStore& cells = screen.cells;
  if (!WindowIsEmpty(w)) {
    // Runs from the bottom up for the same reason, mirrored: each source row lies above its target
    // and must still be unchanged. The row that leaves at the bottom isn't kept.
    for (int row = w.bottom; row > w.top; --row) cells.CopyRowSpan(row - 1, row, w.left, w.right);
    BlankLine(cells, w.top, w.left, w.right);
  }
  SetCursor(screen, w.top, w.left);
}

void FillRect(Screen& screen, int top, int bottom, int left, int right, uint8_t mode, uint8_t value) {
  CellStore& cells = screen.cells;
  // Cells off the screen are never written, so the walk stays on it.
  if (top < 0) top = 0;
  // Clipping can leave top above bottom or left above right, as with top 30 against bottom 24; the
  // loops then do nothing.
  if (bottom > kScreenRows - 1) bottom = kScreenRows - 1;
  if (left < 0) left = 0;
  if (right > kScreenColumns - 1) right = kScreenColumns - 1;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      // Reading first keeps the half of the cell that the mode doesn't change.
      Cell cell = cells.Read(row, column);
      if (mode == kFillAttribute)
        cell.attribute = value;
      else
        cell.character = value;
      cells.Write(row, column, cell);
    }
  }
}

void ClearWindow(Screen& screen) {
  const TextWindow& w = screen.state.window;
  FillRect(screen, w.top, w.bottom, w.left, w.right, 0, 0);
  // Passing false ignores the bright_background option, so a cleared window looks the same
  // whatever that flag says.
  FillRect(screen, w.top, w.bottom, w.left, w.right, kFillAttribute, ToDisplayAttribute(logical::kDefault, false));
  SetCursor(screen, w.top, w.left);
}

void BlankCell(Screen& screen) {
  DisplayAttribute saved = screen.state.current_attribute;
  // WriteCellPair colours with current_attribute, so the cell's own attribute is lent to it for
  // one write and the caller's is put back afterwards.
  screen.state.current_attribute = ReadCellAttribute(screen);
  WriteCellPair(screen, 1, 0, 0);
  screen.state.current_attribute = saved;
}

DisplayAttribute ReadCellAttribute(const Screen& screen) {
  CursorPosition cursor = GetCursor(screen);
  return screen.cells.Read(cursor.row, cursor.column).attribute;
}

void WriteCellPair(Screen& screen, uint8_t count, uint8_t first, uint8_t second) {
  CursorPosition cursor = GetCursor(screen);
  DisplayAttribute attribute = screen.state.current_attribute;
  screen.cells.Write(cursor.row, cursor.column, Cell{first, attribute});
  // Any count other than 2, even 0, writes just the first character. A pair begun in column 79
  // aims its second half at column 80, off the screen.
  if (count == 2) screen.cells.Write(cursor.row, cursor.column + 1, Cell{second, attribute});
}

void PutCharAdvance(Screen& screen, uint8_t character) {
  WriteCellPair(screen, 1, character, 0);
  CursorPosition cursor = GetCursor(screen);
  // After column 79 the cursor is at column 80, so the caller has to wrap or move it before the
  // next write.
  SetCursor(screen, cursor.row, cursor.column + 1);
}

// The scan starts at column 0 because a byte in the lead range may itself be a trail. Three such
// bytes in columns 0 to 2 come out as lead, trail, lead: column 1 is reached as i + 1 from 0, then
// i jumps to 2. Whatever follows a lead counts as its trail, without a check of its value.
uint8_t ClassifyCell(const Screen& screen, int row, int column) {
  // Keeps the index inside line, which holds one row.
  if (column > kScreenColumns - 1) column = kScreenColumns - 1;
  uint8_t line[kScreenColumns];
  for (int i = 0; i <= column; ++i) line[i] = screen.cells.Read(row, i).character;
  int i = 0;
  while (i <= column) {
    if (!IsLeadByteByTable(line[i])) {
      if (i == column) return cell_kind::kSingle;
      ++i;
      continue;
    }
    if (i == column) return cell_kind::kLead;
    if (i + 1 == column) return cell_kind::kTrail;
    i += 2;
  }
  // Reached only for a negative column, where the loop never runs.
  return cell_kind::kSingle;
}

DisplayAttribute ToDisplayAttribute(const Screen& screen, LogicalAttribute attribute) {
  // A default-constructed Screen has no flag pointer, which counts as false.
  return ToDisplayAttribute(attribute, screen.bright_background && *screen.bright_background);
}

void SetColourCode(Screen& screen, uint8_t code, uint8_t flags) {
  DisplayAttribute attribute = ToDisplayAttribute(screen, ColourCodeToLogical(code, flags));
  screen.state.current_attribute = attribute;
  screen.state.frame_attribute = attribute;
}

void SetLogicalAttribute(Screen& screen, LogicalAttribute attribute) {
  screen.state.current_attribute = ToDisplayAttribute(screen, attribute);
}

void Beep(Screen& screen) {
  // Without a flag pointer the beep is on; without a speaker the call does nothing.
  if (screen.beep_off && *screen.beep_off) return;
  // The host terminal times its own bell: nothing waits for the tone.
  if (screen.speaker) screen.speaker->Beep();
}

}  // namespace peliotre
