#pragma once
// Cell operations on the text screen: cursor, scrolling, fills, cell reads,
// attributes and the beep. Rows 0..24 and columns 0..79 throughout.
#include <cstdint>

#include "screen/attributes.h"
#include "screen/screen.h"

namespace peliotre {

struct CursorPosition {
  int row = 0;
  int column = 0;
};

CursorPosition GetCursor(const Screen& screen);
// Unchecked: callers keep the cursor on the screen; cells outside it are
// never written.
void SetCursor(Screen& screen, int row, int column);
void ShowCursor(Screen& screen);
void HideCursor(Screen& screen);

// The text window, and the default window that closing all slots returns to.
void SetTextWindow(Screen& screen, int top, int bottom, int left, int right);
void SetDefaultWindow(Screen& screen, int top, int bottom, int left, int right);

// One line inside the text window, blanked in 07h; the cursor goes to the
// start of the blanked line.
void ScrollWindowUp(Screen& screen);
void ScrollWindowDown(Screen& screen);

inline constexpr uint8_t kFillAttribute = 1;  // FillRect mode: attributes; any other: characters
// Inclusive bounds; the cursor stays where the program knows it.
void FillRect(Screen& screen, int top, int bottom, int left, int right, uint8_t mode, uint8_t value);
// Character 0 in 0Fh over the whole text window, cursor to its top left.
void ClearWindow(Screen& screen);
// Character 0 under the cursor, its attribute kept.
void BlankCell(Screen& screen);
DisplayAttribute ReadCellAttribute(const Screen& screen);
// Writes at the cursor with the current attribute; the cursor does not move.
void WriteCellPair(Screen& screen, uint8_t count, uint8_t first, uint8_t second);
// Writes at the cursor, then column + 1 (no wrap, no bound).
void PutCharAdvance(Screen& screen, uint8_t character);

namespace cell_kind {
inline constexpr uint8_t kSingle = 0;
inline constexpr uint8_t kTrail = 1;
inline constexpr uint8_t kLead = 2;
}  // namespace cell_kind
// Whether the cell is a single-byte character or a half of a double-byte one,
// by scanning its row from column 0.
uint8_t ClassifyCell(const Screen& screen, int row, int column);

DisplayAttribute ToDisplayAttribute(const Screen& screen, LogicalAttribute attribute);
// Sets the current and the frame attribute from a colour code (0..255).
void SetColourCode(Screen& screen, uint8_t code, uint8_t flags);
// Sets the current attribute from a LogicalAttribute.
void SetLogicalAttribute(Screen& screen, LogicalAttribute attribute);

// A short tone (just over 6 hundredths of a second), unless BeepOff.
void Beep(Screen& screen);

}  // namespace peliotre
