/*
 * Checks the window slots and the saving of the whole screen, which share the text window, cursor,
 * attribute and slot set in the screen state. Slots are single bits (1, 2, 4, 8) collected in a
 * mask, and at most one is current. Leaving a slot stores its cursor and attribute, and selecting
 * it brings them back. A snapshot wraps around all of this: saving resets the slots and window,
 * and restoring returns them.
 */
#include "screen/window_slots.h"

#include "screen/snapshot.h"
#include "screen_fixture.h"

namespace peliotre::testing {
namespace {

using WindowSlotTest = ScreenTest;

TEST_F(WindowSlotTest, InvalidSlotValuesForgetAllSlots) {
  // Slot 3 is two bits at once, so it is invalid. Code 0 means done, 1 means refused with nothing
  // changed, and 2 means an invalid value that also wipes the slot set.
  EXPECT_EQ(DefineWindowSlot(screen, 3, 1, 22, 0, 79, 0), 2);
  EXPECT_EQ(screen.slots.defined, 0);
  EXPECT_EQ(DefineWindowSlot(screen, 1, 1, 22, 0, 79, 0), 0);
  // Here slot 1 is defined, so this call shows the wipe; after the first one the set was empty
  // anyway.
  EXPECT_EQ(DefineWindowSlot(screen, 6, 1, 22, 0, 79, 0), 2);
  EXPECT_EQ(screen.slots.defined, 0);
  EXPECT_EQ(screen.slots.current, 0);
}

TEST_F(WindowSlotTest, FirstSlotBecomesTheWindowAndMayBeCleared) {
  FillScreen('x');
  screen.state.current_attribute = 0x0E;
  // The arguments after the slot are top, bottom, left and right, and the final 1 asks for the new
  // window to be cleared.
  EXPECT_EQ(DefineWindowSlot(screen, 4, 1, 22, 0, 79, 1), 0);
  EXPECT_EQ(screen.state.window, (TextWindow{1, 22, 0, 79}));
  EXPECT_EQ(screen.slots.current, 4);
  EXPECT_EQ(screen.state.saved_cursor_row, 1);
  EXPECT_EQ(Cursor().row, 1);
  EXPECT_EQ(Text(0, 0, 2), "xx");
  EXPECT_EQ(Text(1, 0, 2), "..");
  EXPECT_EQ(Text(22, 78, 2), "..");
  EXPECT_EQ(Text(23, 0, 2), "xx");
  EXPECT_EQ(DefineWindowSlot(screen, 4, 1, 22, 0, 79, 1), 1);
}

TEST_F(WindowSlotTest, SwitchingSlotsKeepsEachSlotsCursorAndAttribute) {
  screen.state.current_attribute = 0x0B;
  ASSERT_EQ(DefineWindowSlot(screen, 1, 0, 22, 0, 79, 0), 0);
  SetCursor(screen, 7, 12);
  screen.state.current_attribute = 0x0C;
  // Defining a second slot leaves the first, so slot 1 is stored with cursor 7, 12 and attribute
  // 0Ch, not the 0Bh it was defined with.
  ASSERT_EQ(DefineWindowSlot(screen, 2, 23, 23, 0, 79, 0), 0);
  EXPECT_EQ(screen.slots.current, 2);
  EXPECT_EQ(screen.slots.defined, 3);
  EXPECT_EQ(screen.state.window, (TextWindow{23, 23, 0, 79}));
  EXPECT_EQ(Cursor().row, 23);
  EXPECT_EQ(screen.state.current_attribute, 0x0C);  // the attribute at definition

  SetCursor(screen, 23, 5);
  screen.state.current_attribute = 0x60;
  EXPECT_EQ(SelectWindowSlot(screen, 1), 0);
  EXPECT_EQ(screen.state.window, (TextWindow{0, 22, 0, 79}));
  EXPECT_EQ(Cursor().row, 7);
  EXPECT_EQ(Cursor().column, 12);
  EXPECT_EQ(screen.state.current_attribute, 0x0C);
  EXPECT_EQ(screen.state.frame_attribute, 0x0C);
  EXPECT_EQ(screen.state.saved_cursor_column, 12);

  EXPECT_EQ(SelectWindowSlot(screen, 2), 0);
  EXPECT_EQ(Cursor().column, 5);
  EXPECT_EQ(screen.state.current_attribute, 0x60);

  EXPECT_EQ(SelectWindowSlot(screen, 2), 1);  // already current
  EXPECT_EQ(SelectWindowSlot(screen, 4), 1);  // not defined
  // Slots 1 and 2 are both defined, so 3 passes a plain mask test; it must still be rejected as no
  // single bit, and the whole set goes with it.
  EXPECT_EQ(SelectWindowSlot(screen, 3), 2);  // within the set but no single slot
  EXPECT_EQ(screen.slots.defined, 0);
}

TEST_F(WindowSlotTest, ClosingTheCurrentSlotSwitchesToTheFirstOtherOne) {
  ASSERT_EQ(DefineWindowSlot(screen, 1, 0, 10, 0, 79, 0), 0);
  ASSERT_EQ(DefineWindowSlot(screen, 2, 11, 20, 0, 79, 0), 0);
  ASSERT_EQ(DefineWindowSlot(screen, 4, 21, 22, 0, 79, 0), 0);
  // Defining slot 4 made it current, so slot 2 has to be selected before closing it can test the
  // switch.
  ASSERT_EQ(SelectWindowSlot(screen, 2), 0);
  CloseSlotResult result = CloseWindowSlot(screen, 2);
  EXPECT_EQ(result.current, 1);
  EXPECT_EQ(result.code, 0);
  // The mask was 7; without bit 2 it is 5, and the lowest slot left, 1, takes over.
  EXPECT_EQ(screen.slots.defined, 5);
  EXPECT_EQ(screen.state.window, (TextWindow{0, 10, 0, 79}));

  result = CloseWindowSlot(screen, 4);  // not current: only forgotten
  EXPECT_EQ(result.current, 1);
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(screen.slots.defined, 1);

  result = CloseWindowSlot(screen, 8);
  EXPECT_EQ(result.current, 1);
  EXPECT_EQ(result.code, 1);
}

TEST_F(WindowSlotTest, ClosingTheLastSlotReturnsToTheDefaultWindow) {
  SetDefaultWindow(screen, 0, 20, 0, 79);
  ASSERT_EQ(DefineWindowSlot(screen, 8, 5, 6, 10, 20, 0), 0);
  SetCursor(screen, 6, 15);
  CloseSlotResult result = CloseWindowSlot(screen, 8);
  EXPECT_EQ(result.current, 0);
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(screen.slots.defined, 0);
  EXPECT_EQ(screen.state.window, (TextWindow{0, 20, 0, 79}));
  EXPECT_EQ(Cursor().column, 15);  // the cursor is not touched

  ASSERT_EQ(DefineWindowSlot(screen, 1, 5, 6, 10, 20, 0), 0);
  ASSERT_EQ(DefineWindowSlot(screen, 2, 7, 8, 10, 20, 0), 0);
  // Closing all slots at once also ends in the default window, though two were defined and slot 2
  // was current.
  result = CloseWindowSlot(screen, kAllWindowSlots);
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(screen.slots.defined, 0);
  EXPECT_EQ(screen.state.window, (TextWindow{0, 20, 0, 79}));
}

using SnapshotTest = ScreenTest;

TEST_F(SnapshotTest, RestorePutsBackRowsZeroTo23CursorAttributeAndSlots) {
  // Each cell depends on its place, so a shifted row or column shows up: row 9, column 33 holds
  // 'A' + 42 % 26 = 'Q' with attribute 9.
  for (int row = 0; row < kScreenRows; ++row)
    for (int column = 0; column < kScreenColumns; ++column)
      screen.cells.Write(row, column, Cell{static_cast<uint8_t>('A' + (row + column) % 26), static_cast<uint8_t>(row)});
  screen.state.current_attribute = 0x0B;
  ASSERT_EQ(DefineWindowSlot(screen, 1, 2, 20, 5, 70, 0), 0);
  SetCursor(screen, 9, 33);
  // Differs from the attribute at the slot's definition, so the restore must use the value current
  // at the save.
  screen.state.current_attribute = 0x0E;

  SaveScreen(screen);
  EXPECT_EQ(screen.slots.defined, 0);
  EXPECT_EQ(screen.state.window, screen.state.default_window);
  EXPECT_EQ(screen.state.cursor_hidden, 1);

  // Everything the snapshot covers is changed here, so a restore that skipped a part could not
  // pass.
  FillScreen('#');
  SetCursor(screen, 0, 0);
  screen.state.current_attribute = 0x70;
  ShowCursor(screen);
  RestoreScreen(screen);

  int wrong = 0;
  for (int row = 0; row < 24; ++row)
    for (int column = 0; column < kScreenColumns; ++column)
      if (screen.cells.Read(row, column) != Cell{static_cast<uint8_t>('A' + (row + column) % 26), static_cast<uint8_t>(row)})
        ++wrong;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(Text(24, 0, 3), "###");  // the bottom row is never covered
  EXPECT_EQ(Cursor().row, 9);
  EXPECT_EQ(Cursor().column, 33);
  EXPECT_EQ(screen.state.cursor_hidden, 0);
  EXPECT_EQ(screen.state.current_attribute, 0x0E);
  EXPECT_EQ(screen.slots.defined, 1);
  EXPECT_EQ(screen.slots.current, 1);
  EXPECT_EQ(screen.state.window, (TextWindow{2, 20, 5, 70}));
  EXPECT_EQ(SelectWindowSlot(screen, 1), 1);  // still current
}

TEST_F(SnapshotTest, ACursorHiddenAtSaveStaysHiddenAfterRestore) {
  HideCursor(screen);
  // SaveScreen hides the cursor itself, so it must note the old state first; otherwise this test
  // and the one above could not both hold.
  SaveScreen(screen);
  ShowCursor(screen);
  RestoreScreen(screen);
  EXPECT_EQ(screen.state.cursor_hidden, 1);
  EXPECT_EQ(screen.cells.cursor_shape(), CursorShape::kHidden);
}

}  // namespace
}  // namespace peliotre::testing
