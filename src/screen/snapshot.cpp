/*
 * Copies the cells, cursor, attribute, window and slot tables into the screen's single snapshot
 * and writes them back. Saves don't nest, since a second SaveScreen overwrites the first.
 * SaveScreen leaves the cursor hidden, and RestoreScreen shows it again only if it was visible
 * before.
 */
#include "screen/snapshot.h"

#include <cstring>

#include "screen/screen.h"
#include "screen/video.h"

namespace peliotre {

void SaveScreen(Screen& screen) {
  ScreenSnapshot& snap = screen.snapshot;
  CursorPosition cursor = GetCursor(screen);
  snap.cursor_row = static_cast<uint8_t>(cursor.row);
  snap.cursor_column = static_cast<uint8_t>(cursor.column);
  snap.attribute = screen.state.current_attribute;
  snap.cursor_hidden = screen.state.cursor_hidden;
  // Must follow the reads above: HideCursor sets cursor_hidden to 1, and a copy taken after it
  // would keep the cursor hidden on restore.
  HideCursor(screen);
  uint8_t* out = snap.cells;
  for (int row = 0; row < kSnapshotRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      Cell cell = screen.cells.Read(row, column);
      *out++ = cell.attribute;
      *out++ = cell.character;
    }
  }
  snap.window = screen.state.window;
  snap.defined = screen.slots.defined;
  snap.current = screen.slots.current;
  std::memcpy(snap.work, screen.slots.work, sizeof snap.work);
  std::memcpy(snap.records, screen.slots.records, sizeof snap.records);
  // Must follow the slot and window copies, because it zeroes defined and current and replaces the
  // window.
  CloseWindowSlot(screen, kAllWindowSlots);
}

void RestoreScreen(Screen& screen) {
  const ScreenSnapshot& snap = screen.snapshot;
  HideCursor(screen);
  const uint8_t* in = snap.cells;
  for (int row = 0; row < kSnapshotRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      Cell cell;
      cell.attribute = *in++;
      cell.character = *in++;
      screen.cells.Write(row, column, cell);
    }
  }
  SetCursor(screen, snap.cursor_row, snap.cursor_column);
  if (!snap.cursor_hidden) ShowCursor(screen);
  screen.state.current_attribute = snap.attribute;
  // The slot fields are put back directly; going through SelectWindowSlot would store the present
  // cursor in a slot's record.
  screen.slots.defined = snap.defined;
  screen.slots.current = snap.current;
  std::memcpy(screen.slots.work, snap.work, sizeof snap.work);
  std::memcpy(screen.slots.records, snap.records, sizeof snap.records);
  screen.state.window = snap.window;
}

}  // namespace peliotre
