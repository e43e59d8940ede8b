#pragma once
// Running text through the escape-sequence interpreter: every byte the
// system shows as text (received, echoed, its own messages) goes here.
#include <cstddef>
#include <cstdint>

#include "screen/screen.h"

namespace peliotre {

// One byte through the whole interpreter: sequences, Shift-JIS pairs,
// controls, wrapping.
void InterpretByte(Screen& screen, uint8_t byte);

// A printable ASCII character written while nothing is pending (no
// sequence, no lead byte, no JIS mode, no wrap owed) needs none of the
// interpreter's states: it goes on the cell at the cursor, and the cursor
// moves right or, in the window's right column, owes the wrap.
inline bool IsPlainCharacter(uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }
inline bool NothingPending(const Screen& screen) {
  const EscapeParser& parser = screen.parser;
  return (parser.sequence_count | parser.lead_byte | parser.jis_mode | screen.state.pending_wrap) == 0;
}

inline void DisplayByte(Screen& screen, uint8_t byte) {
  if (!IsPlainCharacter(byte) || !NothingPending(screen)) {
    InterpretByte(screen, byte);
    return;
  }
  CellStore& cells = screen.cells;
  const int row = cells.cursor_row(), column = cells.cursor_column();
  cells.Write(row, column, Cell{byte, screen.state.current_attribute});
  if (column + 1 <= screen.state.window.right)
    cells.SetCursor(row, column + 1);
  else
    screen.state.pending_wrap = 1;
}

// The same as DisplayByte for each byte in turn; a run of plain characters
// goes on its row at once.
void DisplayBytes(Screen& screen, const uint8_t* bytes, size_t count);
// A NUL-terminated string, as DisplayByte for each byte.
void PutString(Screen& screen, const char* text);

}  // namespace peliotre
