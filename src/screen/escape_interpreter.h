#pragma once
// Pieces of the interpreter shared between the byte-level part and the
// sequence executor.
#include <cstdint>

namespace peliotre {

struct Screen;

// Down one row, scrolling at the window bottom; the column stays.
void LineFeed(Screen& screen);
// Right one column, else to the start of the next line (scrolling), unless
// no-wrap keeps the cursor in the right column.
void CursorRight(Screen& screen);
// Up one row, scrolling down at the window top; the column stays.
void ReverseIndex(Screen& screen);
// Closes the open sequence and drops a pending lead byte.
void EndSequence(Screen& screen);
// A byte while a sequence is open.
void SequenceByte(Screen& screen, uint8_t byte);
// A complete ESC [ sequence, final byte included among the stored bytes.
void ExecuteControlSequence(Screen& screen);

}  // namespace peliotre
