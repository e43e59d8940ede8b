#pragma once
// The four window slots 1, 2, 4 and 8: saved windows with their own cursor
// and attribute, switched by the upload screen and the line editor.
#include <cstdint>

namespace peliotre {

struct Screen;

struct WindowSlot {
  uint8_t top = 0;
  uint8_t bottom = 0;
  uint8_t left = 0;
  uint8_t right = 0;
  uint8_t cursor_row = 0;
  uint8_t cursor_column = 0;
  uint8_t attribute = 0;
};

struct WindowSlots {
  uint8_t defined = 0;   // set of defined slots, one bit each
  uint8_t current = 0;   // 0 = none
  uint8_t work[2] = {};  // working space, kept with the bookkeeping in the snapshot
  WindowSlot records[4]{};
};

inline constexpr uint8_t kAllWindowSlots = 15;

struct CloseSlotResult {
  uint8_t current = 0;
  uint8_t code = 0;  // 0 done, 1 slot not defined, 2 failed (all slots forgotten)
};

// 0 done, 1 already defined or switch refused, 2 invalid slot (all forgotten).
uint8_t DefineWindowSlot(Screen& screen, uint8_t slot, uint8_t top, uint8_t bottom, uint8_t left, uint8_t right,
                         uint8_t clear);
// 0 done, 1 not defined or already current, 2 invalid slot (all forgotten).
uint8_t SelectWindowSlot(Screen& screen, uint8_t slot);
// slot, or kAllWindowSlots to close them all and return to the default window.
CloseSlotResult CloseWindowSlot(Screen& screen, uint8_t slot);

}  // namespace peliotre
