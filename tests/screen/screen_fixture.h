#pragma once
// A screen on the test clock and a counting speaker, with the window of a
// running system (rows 0 to 23).
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/speaker.h"
#include "screen/display.h"
#include "screen/screen.h"
#include "screen/video.h"

namespace peliotre::testing {

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() { SetTextWindow(screen, 0, 23, 0, 79); }

  void Feed(const std::string& bytes) {
    for (char byte : bytes) DisplayByte(screen, static_cast<uint8_t>(byte));
  }
  // The characters of a row from a column on; character 0 reads as '.'.
  std::string Text(int row, int column, int length) const {
    std::string text;
    for (int i = 0; i < length; ++i) {
      uint8_t character = screen.cells.Read(row, column + i).character;
      text += character == 0 ? '.' : static_cast<char>(character);
    }
    return text;
  }
  uint8_t CharAt(int row, int column) const { return screen.cells.Read(row, column).character; }
  uint8_t AttributeAt(int row, int column) const { return screen.cells.Read(row, column).attribute; }
  // Every cell of rows 0..24 gets the character, in attribute 07h.
  void FillScreen(uint8_t character) {
    for (int row = 0; row < kScreenRows; ++row)
      for (int column = 0; column < kScreenColumns; ++column) screen.cells.Write(row, column, Cell{character, 0x07});
  }
  // Row r holds 'a' + r in column 0.
  void LabelRows() {
    for (int row = 0; row < kScreenRows; ++row)
      screen.cells.Write(row, 0, Cell{static_cast<uint8_t>('a' + row), 0x07});
  }
  CursorPosition Cursor() const { return GetCursor(screen); }

  TestClock clock;
  CountingSpeaker speaker;
  bool beep_off = false;
  bool bright_background = false;
  Screen screen{speaker, clock, beep_off, bright_background};
};

}  // namespace peliotre::testing
