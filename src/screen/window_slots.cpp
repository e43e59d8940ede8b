/*
 * Keeps up to four text windows, each a bit in the defined set with a record of its bounds, cursor
 * and attribute. Defining a slot also makes it current, and switching stores the old slot's cursor
 * and attribute before loading the new one's. Result 0 means done, 1 refused with nothing
 * switched, and 2 that all slots were forgotten.
 */
#include "screen/window_slots.h"

#include "screen/screen.h"
#include "screen/video.h"

namespace peliotre {
namespace {

// The order in which CloseWindowSlot looks for a successor.
constexpr uint8_t kSlotOrder[] = {1, 2, 4, 8};

bool IsSlotValue(uint8_t slot) { return slot == 1 || slot == 2 || slot == 4 || slot == 8; }

// A set of slots lies within the defined set when it names no other slot.
bool WithinDefined(const WindowSlots& slots, uint8_t slot) {
  // Combined values can pass: with slots 1 and 2 defined (3), both 1 and 3 are within, while 5 is
  // not because of its bit 4.
  return slot != 0 && (slot & ~slots.defined) == 0;
}

WindowSlot& Record(WindowSlots& slots, uint8_t slot) {
  switch (slot) {
    case 1: return slots.records[0];
    case 2: return slots.records[1];
    case 4: return slots.records[2];
    // Takes any other value as slot 8, so callers check with IsSlotValue first.
    default: return slots.records[3];
  }
}

// Leaves the window and the records as they are; ReturnToDefaultWindow resets the window too.
void ForgetAllSlots(WindowSlots& slots) {
  slots.defined = 0;
  slots.current = 0;
}

void ReturnToDefaultWindow(Screen& screen) {
  screen.state.window = screen.state.default_window;
  ForgetAllSlots(screen.slots);
}

}  // namespace

uint8_t DefineWindowSlot(Screen& screen, uint8_t slot, uint8_t top, uint8_t bottom, uint8_t left, uint8_t right,
                         uint8_t clear) {
  WindowSlots& slots = screen.slots;
  if (WithinDefined(slots, slot)) return 1;
  // Tested after the defined set, so the result for 3 depends on it: 1 when slots 1 and 2 are both
  // defined, otherwise 2. Slot 0 gives 2.
  if (!IsSlotValue(slot)) {
    ForgetAllSlots(slots);
    return 2;
  }
  Record(slots, slot) = WindowSlot{top, bottom, left, right, top, left, screen.state.current_attribute};
  if (slots.defined == 0) {
    screen.state.window = TextWindow{top, bottom, left, right};
    screen.state.saved_cursor_row = top;
    screen.state.saved_cursor_column = left;
    SetCursor(screen, top, left);
    slots.defined = slot;
    slots.current = slot;
  } else {
    // The bit must be set and the record filled before the call, since SelectWindowSlot refuses
    // undefined slots and loads the window from the record.
    slots.defined = static_cast<uint8_t>(slots.defined | slot);
    uint8_t result = SelectWindowSlot(screen, slot);
    if (result == 1) return 1;
    if (result == 2) {
      ForgetAllSlots(slots);
      return 2;
    }
  }
  if (clear) ClearWindow(screen);
  return 0;
}

uint8_t SelectWindowSlot(Screen& screen, uint8_t slot) {
  WindowSlots& slots = screen.slots;
  if (slots.defined == 0 || !WithinDefined(slots, slot) || slot == slots.current) return 1;
  if (IsSlotValue(slots.current)) {
    WindowSlot& present = Record(slots, slots.current);
    CursorPosition cursor = GetCursor(screen);
    present.cursor_row = static_cast<uint8_t>(cursor.row);
    present.cursor_column = static_cast<uint8_t>(cursor.column);
    present.attribute = screen.state.current_attribute;
  }
  slots.current = slot;
  // A combined value within the defined set gets this far, after the old slot's state has been
  // stored.
  if (!IsSlotValue(slot)) {
    ForgetAllSlots(slots);
    return 2;
  }
  const WindowSlot& next = Record(slots, slot);
  screen.state.current_attribute = next.attribute;
  screen.state.frame_attribute = next.attribute;
  screen.state.window = TextWindow{next.top, next.bottom, next.left, next.right};
  screen.state.saved_cursor_row = next.cursor_row;
  screen.state.saved_cursor_column = next.cursor_column;
  SetCursor(screen, next.cursor_row, next.cursor_column);
  return 0;
}

CloseSlotResult CloseWindowSlot(Screen& screen, uint8_t slot) {
  WindowSlots& slots = screen.slots;
  if (slot == kAllWindowSlots) {
    ReturnToDefaultWindow(screen);
    return {0, 0};
  }
  if (slots.defined == 0 || !WithinDefined(slots, slot)) return {slots.current, 1};
  // Closing everything that is defined brings back the default window but doesn't move the cursor
  // or change the attribute.
  if (slot == slots.defined) {
    ReturnToDefaultWindow(screen);
    return {0, 0};
  }
  if (slot == slots.current) {
    uint8_t next = 0;
    for (uint8_t candidate : kSlotOrder) {
      if ((slots.defined & candidate) && candidate != slot) {
        next = candidate;
        break;
      }
    }
    // Selects the successor while the closing slot is still defined. With slots 1, 2 and 4 defined
    // (7) and 2 current, closing 2 selects 1, leaves 5 defined and returns {1, 0}.
    if (next == 0 || SelectWindowSlot(screen, next) != 0) {
      ForgetAllSlots(slots);
      return {0, 2};
    }
  }
  slots.defined = static_cast<uint8_t>(slots.defined & ~slot);
  return {slots.current, 0};
}

}  // namespace peliotre
