/*
 * Writes bytes straight into the cells at the cursor, obeying CR and LF and wrapping after the
 * last column.
 */
#include "screen/display.h"

#include "screen/screen.h"

namespace peliotre {

void DisplayByte(Screen& screen, uint8_t byte) {
  CellStore& cells = screen.cells;
  int row = cells.cursor_row();
  int column = cells.cursor_column();
  switch (byte) {
    case '\r': column = 0; break;
    case '\n': ++row; break;
    default:
      cells.Write(row, column, Cell{byte, 0x07});
      if (++column == kScreenColumns) {
        column = 0;
        ++row;
      }
  }
  // The cursor ends no lower than the row above the last one, and nothing scrolls.
  if (row >= kScreenRows - 1) row = kScreenRows - 2;
  cells.SetCursor(row, column);
}

void PutString(Screen& screen, const char* text) {
  for (; *text; ++text) DisplayByte(screen, static_cast<uint8_t>(*text));
}

}  // namespace peliotre
