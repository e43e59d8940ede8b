/*
 * Pins down the edge cases of the text helpers: searching, number formatting, command tails,
 * Shift-JIS lead bytes and byte-block operations. Most tests pass small literals and check both
 * the result and what was left in the caller's buffer. Result conventions differ: SubstringSearch
 * returns true when it finds something, while the copy, find, replace and compare calls return 0
 * for success or equality.
 */
#include "common/text_ops.h"

#include <gtest/gtest.h>

#include <cstring>

namespace peliotre {
namespace {

struct SearchCase {
  const char* pattern;
  const char* text;
  bool found;
  size_t after;
};

TEST(SubstringSearch, FindsPatternWhereverItOccurs) {
  const SearchCase cases[] = {
      {"ab", "xxab", true, 4},
      {"aab", "aaab", true, 4},      // a failed partial match restarts one byte later
      {"abab", "abaabab", true, 7},
      {"ab", "abxx", true, 2},        // the position just after the match
      {"login:", "\r\nlogin: ", true, 8},
      {"abc", "ab", false, 0},
      {"b", "aaaa", false, 0},
      {"", "", true, 0},              // the empty pattern is found in the empty text only
      {"", "x", false, 0},
  };
  for (const auto& c : cases) {
    // Starting from 99 shows that a match at offset 0 really stores its 0, as for the empty
    // pattern in the empty text.
    size_t after = 99;
    EXPECT_EQ(SubstringSearch(c.pattern, c.text, &after), c.found) << c.pattern << " in " << c.text;
    if (c.found) {
      EXPECT_EQ(after, c.after) << c.pattern << " in " << c.text;
    }
  }
}

TEST(SubstringSearch, SearchesBinaryTextByLength) {
  const uint8_t text[] = {0x00, 0x1B, 0x00, 0x41};
  const uint8_t pattern[] = {0x00, 0x41};
  size_t after = 0;
  // The zero at index 0 is followed by 0x1B, so the match starts at index 2 and ends at 4; zero
  // bytes must not end either argument.
  EXPECT_TRUE(SubstringSearch(pattern, 2, text, 4, &after));
  EXPECT_EQ(after, 4u);
}

TEST(NumberText, FiveDecimalAndFourHexDigits) {
  NumberText number;
  EXPECT_STREQ(number.text, "00000");
  FiveDecimalDigits(number, 65535);
  EXPECT_STREQ(number.text, "65535");
  FiveDecimalDigits(number, 7);
  EXPECT_STREQ(number.text, "00007");
  FiveDecimalDigits(number, 15);
  EXPECT_STREQ(number.text, "00015");
  FourHexDigits(number, 0xABC);
  // Four hex digits write no terminator after themselves, so the comparison is cut to 4
  // characters; the fifth is still the '5' of "00015".
  EXPECT_EQ(std::string(number.text, 4), "0ABC");
  EXPECT_EQ(number.text[4], '5');  // only the first four places change
}

TEST(NumberText, DecimalTextKeepsAtLeastTheAskedDigits) {
  struct Case {
    uint16_t value;
    unsigned min_digits;
    const char* text;
  } cases[] = {{0, 1, "0"}, {7, 1, "7"}, {7, 3, "007"}, {5, 2, "05"}, {1234, 2, "1234"},
               {65535, 1, "65535"}, {42, 5, "00042"}, {9, 0, "9"}, {123, 9, "00123"}};
  for (const Case& c : cases) {
    // Room for the five digits of 65535 and the terminator. The asked minimum is held to that
    // range too: 9 asked gives "00123", and 0 asked still gives one digit.
    uint8_t out[6];
    EXPECT_EQ(DecimalText(c.value, c.min_digits, out), std::strlen(c.text)) << c.text;
    EXPECT_STREQ(reinterpret_cast<const char*>(out), c.text);
  }
}

// Results are 0 for a tail, 1 for none and 2 for one cut at the limit. The limit leaves out the
// terminator: with 5, "ABCDEF" becomes "ABCDE" plus a zero, so the buffer needs one byte more than
// the limit.
TEST(CommandTail, DropsBlanksAndReportsMissingOrLongTails) {
  char buffer[59];
  EXPECT_EQ(ReadCommandTail(" TE ST\r", buffer, 54, ' '), 0);
  EXPECT_STREQ(buffer, "TEST");
  EXPECT_EQ(ReadCommandTail("TEST.PRG\r", buffer, 54, ' '), 0);
  EXPECT_STREQ(buffer, "TEST.PRG");
  EXPECT_EQ(ReadCommandTail("\r", buffer, 54, ' '), 1);
  EXPECT_EQ(ReadCommandTail("   \r", buffer, 54, ' '), 1);
  EXPECT_EQ(ReadCommandTail("ABC,DEF\r", buffer, 54, ','), 0);
  EXPECT_STREQ(buffer, "ABC");
  EXPECT_EQ(ReadCommandTail("ABCDEF\r", buffer, 5, ' '), 2);
  EXPECT_EQ(std::strlen(buffer), 5u);
}

TEST(LeadBytes, TableAndFixedRanges) {
  EXPECT_FALSE(IsLeadByteByTable(0x80));
  EXPECT_TRUE(IsLeadByteByTable(0x81));
  EXPECT_TRUE(IsLeadByteByTable(0x9F));
  EXPECT_FALSE(IsLeadByteByTable(0xA0));
  EXPECT_FALSE(IsLeadByteByTable(0xDF));
  EXPECT_TRUE(IsLeadByteByTable(0xE0));
  EXPECT_TRUE(IsLeadByteByTable(0xFC));
  EXPECT_FALSE(IsLeadByteByTable(0xFD));  // the table ends where code page 932 does
  EXPECT_TRUE(IsLeadByteFixed(0xFD));
  EXPECT_TRUE(IsLeadByteFixed(0xFF));
  EXPECT_FALSE(IsLeadByteFixed(0x41));
}

// A second byte can have the value of a lead byte, so looking only at the byte before a position
// is not enough; the characters have to be followed from the start of the text.
TEST(LeadBytes, PositionWalkNeverSplitsADoubleByteCharacter) {
  // "A", a double-byte character, "B", then a half-width katakana (single byte).
  const uint8_t text[] = {'A', 0x82, 0xA0, 'B', 0xB1, 0};
  EXPECT_FALSE(OnSecondByte(text, 1));
  EXPECT_TRUE(OnSecondByte(text, 2));
  EXPECT_FALSE(OnSecondByte(text, 3));
  EXPECT_FALSE(OnSecondByte(text, 4));
}

TEST(ByteOperations, CopyFindReplaceCompare) {
  uint8_t target[8] = {};
  EXPECT_EQ(CopyToTerminator(reinterpret_cast<const uint8_t*>("ab,cd"), target, ',', 8), 0);
  EXPECT_EQ(std::memcmp(target, "ab,", 3), 0);
  EXPECT_EQ(CopyToTerminator(reinterpret_cast<const uint8_t*>("abcdef"), target, ',', 3), 1);

  unsigned position = 0;
  // The third argument is the last index looked at, not a length: 'c' at index 2 is found with 2
  // and missed with 1.
  EXPECT_EQ(FindByte(reinterpret_cast<const uint8_t*>("abc"), 'c', 2, &position), 0);
  EXPECT_EQ(position, 2u);
  EXPECT_EQ(FindByte(reinterpret_cast<const uint8_t*>("abc"), 'c', 1, &position), 1);

  uint8_t text[] = "a-b-c\0-";
  unsigned replaced = 0;
  // The limit of 10 is larger than the array, so the zero at index 5 is what ends the scan.
  EXPECT_EQ(ReplaceByte(text, '-', '+', 0, 10, &replaced), 0);
  EXPECT_EQ(replaced, 2u);
  EXPECT_EQ(text[6], '-');  // nothing past the stop byte
  // Here the limit ends the call before the stop byte, which gives result 1 with one of the two
  // '+' replaced.
  EXPECT_EQ(ReplaceByte(text, '+', '=', 0, 1, &replaced), 1);
  EXPECT_EQ(replaced, 1u);

  EXPECT_EQ(StringsEqual(reinterpret_cast<const uint8_t*>("abc"), reinterpret_cast<const uint8_t*>("abc")), 0);
  EXPECT_EQ(StringsEqual(reinterpret_cast<const uint8_t*>("abc"), reinterpret_cast<const uint8_t*>("abd")), 1);

  uint8_t area[8] = {1, 2, 3, 4, 0, 0, 0, 0};
  // The arguments are start, distance, length and direction, true being upward. The ranges
  // overlap, so a plain ascending copy would overwrite 3 and 4 before reading them; the area
  // becomes 1 2 1 2 3 4 0 0.
  MoveBlock(area, 0, 2, 4, true);
  EXPECT_EQ(area[2], 1);
  EXPECT_EQ(area[5], 4);
  // Moves the four bytes at index 2 down by 2, back to index 0.
  MoveBlock(area, 2, 2, 4, false);
  EXPECT_EQ(area[0], 1);
  EXPECT_EQ(area[3], 4);
}

}  // namespace
}  // namespace peliotre
