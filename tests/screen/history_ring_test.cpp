// The rows that leave the top of the terminal window are kept, oldest first,
// with their attributes; other windows' scrolls and a full ring lose rows as
// they should.
#include <gtest/gtest.h>

#include <string>

#include "screen/history_ring.h"
#include "screen/screen_fixture.h"

namespace peliotre::testing {
namespace {

std::string RowText(const Cell* row) {
  std::string text;
  for (int column = 0; column < kScreenColumns; ++column) text += static_cast<char>(row[column].character);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

class HistoryTest : public ScreenTest {
 protected:
  HistoryTest() { SetDefaultWindow(screen, 0, 23, 0, 79); }
  void Lines(int from, int to) {
    for (int line = from; line <= to; ++line) Feed("line " + std::to_string(line) + "\r\n");
  }
};

TEST_F(HistoryTest, RowsLeavingTheTerminalWindowAreKeptOldestFirst) {
  screen.history.SetCapacity(100);
  Feed("\x1b[31mred\x1b[m\r\n");
  Lines(1, 30);
  // 31 lines and the cursor's empty row: 8 rows went off the top.
  ASSERT_EQ(screen.history.size(), 8);
  EXPECT_EQ(RowText(screen.history.Row(0)), "red");
  EXPECT_NE(screen.history.Row(0)[0].attribute, screen.history.Row(1)[0].attribute);
  EXPECT_EQ(RowText(screen.history.Row(7)), "line 7");
  EXPECT_EQ(Text(0, 0, 6), "line 8");
}

TEST_F(HistoryTest, AFullRingForgetsItsOldestRows) {
  screen.history.SetCapacity(10);
  Lines(1, 100);
  ASSERT_EQ(screen.history.size(), 10);
  EXPECT_EQ(screen.history.pushed(), 77u);
  EXPECT_EQ(RowText(screen.history.Row(0)), "line 68");
  EXPECT_EQ(RowText(screen.history.Row(9)), "line 77");
}

TEST_F(HistoryTest, OtherWindowsAndAZeroRingKeepNothing) {
  screen.history.SetCapacity(50);
  SetTextWindow(screen, 5, 10, 0, 79);  // a program's part of the screen
  Lines(1, 20);
  SetTextWindow(screen, 0, 23, 0, 39);  // a box narrower than the screen
  Lines(1, 40);
  EXPECT_EQ(screen.history.size(), 0);

  screen.history.SetCapacity(0);
  SetTextWindow(screen, 0, 23, 0, 79);
  Lines(1, 40);
  EXPECT_EQ(screen.history.size(), 0);
}

}  // namespace
}  // namespace peliotre::testing
