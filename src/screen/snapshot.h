#pragma once
// The one screen snapshot: what a menu or dialog covers, put back when it
// closes. Row 24 is never covered and not kept.
#include <cstdint>

#include "screen/screen_state.h"
#include "screen/window_slots.h"

namespace peliotre {

inline constexpr int kSnapshotRows = 24;

struct ScreenSnapshot {
  // Per cell the attribute byte first, then the character byte.
  uint8_t cells[kSnapshotRows * 80 * 2] = {};
  uint8_t cursor_row = 0;
  uint8_t cursor_column = 0;
  uint8_t attribute = 0;
  uint8_t cursor_hidden = 0;
  TextWindow window{};
  uint8_t defined = 0;
  uint8_t current = 0;
  uint8_t work[2] = {};
  WindowSlot records[4]{};
};

// Takes the snapshot, then returns to the default window with no slots.
void SaveScreen(Screen& screen);
void RestoreScreen(Screen& screen);

}  // namespace peliotre
