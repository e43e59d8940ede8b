// The hex view: 16 bytes a row as pairs with their text beside, no byte
// acting as a control, rows starting at the left and scrolling as text does.
#include "screen/hex_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/screen_fixture.h"

namespace peliotre::testing {
namespace {

class HexRowsTest : public ScreenTest {
 protected:
  void Hex(const std::string& bytes) {
    for (char byte : bytes) HexRowByte(screen, static_cast<uint8_t>(byte));
  }
  std::string Row(int row) {
    std::string text = Text(row, 0, kScreenColumns);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

TEST_F(HexRowsTest, AllByteValuesAsSixteenRowsOfPairsAndText) {
  SetHexRows(screen, true);
  std::string all;
  for (int value = 0; value < 256; ++value) all += static_cast<char>(value);
  Hex(all);
  // 16 rows on a 24-row window: nothing scrolled, nothing acted as a control.
  EXPECT_EQ(Row(0), "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F" + std::string(3, ' ') + "................");
  EXPECT_EQ(Row(4), "40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F   @ABCDEFGHIJKLMNO");
  EXPECT_EQ(Row(7), "70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F   pqrstuvwxyz{|}~.");
  EXPECT_EQ(Row(15), "F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF   ................");
  EXPECT_EQ(Row(16), "");
  EXPECT_EQ(screen.parser.sequence_count, 0);
  EXPECT_EQ(screen.parser.lead_byte, 0);
}

TEST_F(HexRowsTest, StartsOnAFreshRowAndTextFollowsOnAnother) {
  Feed("text\x1b[");  // a sequence left open when the view begins
  SetHexRows(screen, true);
  Hex("AB");
  EXPECT_EQ(Row(0), "text");
  EXPECT_EQ(Row(1), "41 42" + std::string(45, ' ') + "AB");
  SetHexRows(screen, false);
  Feed("after");
  EXPECT_EQ(Row(2), "after");
}

TEST_F(HexRowsTest, ScrollsAtTheWindowBottom) {
  SetHexRows(screen, true);
  Hex(std::string(16 * 30, 'x'));
  EXPECT_EQ(Cursor().row, 23);
  EXPECT_EQ(Row(23).substr(0, 6), "78 78 ");
}

}  // namespace
}  // namespace peliotre::testing
