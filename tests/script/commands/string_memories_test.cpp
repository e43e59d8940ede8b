/*
 * Tests the commands on 256-byte string memories: copying, joining, converting, comparing and
 * splitting into fields. The tables give starting texts and numbers, the lines to run and the
 * expected text, value or branch, and most tests repeat a row in both load modes. A full memory
 * has no room for a closing 0 byte, so many rows work at exactly 256 characters and the tests look
 * at the guard bytes afterwards. Faulty arguments go to the MemoryErrors suite. The last part
 * feeds whole programs to the checker tool, among them two from the examples folder.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "memory_program_fixture.h"
#include "script/program_tools.h"

namespace peliotre::testing {
namespace {

// Exactly the size of a string memory: no 0 byte ends such a text, so a command that searches for
// one without a limit would run on into the next memory.
const std::string kFullX(256, 'x');
const std::string kFullY(256, 'y');
const std::string kFullOnes(256, '1');

// Lies outside 0 to 65535, so it cannot be mistaken for a memory's value. This is why the expected
// value is an int and not a uint16_t.
constexpr int kUnchecked = -1;

// --- Results -------------------------------------------------------------

struct StringCase {
  const char* name;
  std::string w1, w2;                // WM1 and WM2 at the start
  // Numbers left out of a row are 0: {9} starts AAA at 9 and BBB at 0.
  std::array<uint16_t, 2> numbers;   // AAA and BBB at the start
  std::vector<std::string> lines;
  std::string text;                  // WM1 afterwards
  int a;                             // AAA afterwards, or kUnchecked
};

class StringResults : public MemoryProgramTest, public ::testing::WithParamInterface<StringCase> {};

TEST_P(StringResults, GiveTheTextAndValues) {
  const StringCase& c = GetParam();
  for (LoadMode mode : kBothModes) {
    SCOPED_TRACE(ModeName(mode));
    // Presets let a row begin with a full 256-byte text, or with a value such as 9 that the
    // command has to overwrite, without relying on another command to put it there.
    preset[0] = c.w1;
    preset[1] = c.w2;
    number_preset[kA] = c.numbers[0];
    number_preset[kB] = c.numbers[1];
    ASSERT_TRUE(Execute(c.lines, mode)) << messages;
    EXPECT_EQ(Text(0), c.text);
    if (c.a != kUnchecked) {
      EXPECT_EQ(Number(kA), c.a);
    }
    EXPECT_EQ(messages, "");
    // Comparing the text would not show a byte written past the 256th, so the guard bytes are
    // looked at separately.
    ExpectGuardBytesClear();
  }
}

// MOVWM takes target, target position, source and source position. Without positions it copies the
// whole text; a source position alone makes a one-character string, 'XYZ',#3 giving Z; a target
// position replaces one character, so X at 2 turns abc into aXc. Position 0 counts as 1, and a
// write past the end leaves the visible text as it was. ADDWM cuts at 256 bytes: 250 characters
// take just six of the ten added.
const StringCase kMoveCases[] = {
    {"MovwmWholeLiteral", "old", "", {}, {"MOVWM \"WM1,,'abc',,\""}, "abc", kUnchecked},
    {"MovwmCharacterIntoPosition", "abc", "", {}, {"MOVWM \"WM1,#2,'X',#1\""}, "aXc", kUnchecked},
    {"MovwmOneCharacterString", "something", "", {}, {"MOVWM \"WM1,,'XYZ',#3\""}, "Z", kUnchecked},
    {"MovwmWholeMemory", "abc", "hello", {}, {"MOVWM \"WM1,,WM2,,\""}, "hello", kUnchecked},
    {"MovwmPositionsFromMemories", "abc", "xyz", {2, 3}, {"MOVWM \"WM1,AAA,WM2,BBB\""}, "azc", kUnchecked},
    {"MovwmPositionZeroCountsAsOne", "abc", "", {}, {"MOVWM \"WM1,#0,'Q',#0\""}, "Qbc", kUnchecked},
    {"MovwmBeyondTheEndLeavesTheText", "abc", "", {}, {"MOVWM \"WM1,#10,'X',,\""}, "abc", kUnchecked},
    {"MovwmEscapedApostrophe", "", "", {}, {"MOVWM \"WM1,,'it#39_s',,\""}, "it's", kUnchecked},
    {"MovwmOneCharacterOfItself", "abc", "", {}, {"MOVWM \"WM1,,WM1,#2\""}, "b", kUnchecked},
    {"MovwmFromAFullString", "", kFullY, {}, {"MOVWM \"WM1,,WM2,,\""}, kFullY, kUnchecked},
    {"MovwmLastCharacterOfAFullString", "", std::string(255, 'y') + "z", {}, {"MOVWM \"WM1,,WM2,#256\""}, "z",
     kUnchecked},
    {"AddwmJoins", "abc", "def", {}, {"ADDWM \"WM1,WM2\""}, "abcdef", kUnchecked},
    {"AddwmOntoItself", "abc", "", {}, {"ADDWM \"WM1,WM1\""}, "abcabc", kUnchecked},
    {"AddwmCutsAt256Bytes", std::string(250, 'a'), "0123456789", {}, {"ADDWM \"WM1,WM2\"", "LENWM \"AAA,WM1\""},
     std::string(250, 'a') + "012345", 256},
    {"AddwmOntoAFullString", kFullX, "more", {}, {"ADDWM \"WM1,WM2\""}, kFullX, kUnchecked},
    {"AddwmOfAFullString", "ab", kFullY, {}, {"ADDWM \"WM1,WM2\""}, "ab" + std::string(254, 'y'), kUnchecked},
    {"LenwmCounts", "abc", "", {9}, {"LENWM \"AAA,WM1\""}, "abc", 3},
    {"LenwmOfEmpty", "", "", {9}, {"LENWM \"AAA,WM1\""}, "", 0},
    {"LenwmOf255", std::string(255, 'x'), "", {}, {"LENWM \"AAA,WM1\""}, std::string(255, 'x'), 255},
    {"LenwmOfAFullString", kFullX, kFullY, {}, {"LENWM \"AAA,WM1\""}, kFullX, 256},
    {"KnjbsDoesNothing", "abc", "", {5}, {"KNJBS \"anything at all\""}, "abc", 5},
};

INSTANTIATE_TEST_SUITE_P(Moves, StringResults, ::testing::ValuesIn(kMoveCases), CaseName());

// CNVWN collects up to five digits from anywhere in the text, so Tel 03-1234 gives 03123, which is
// 3123; 99999 is held at 65535. With H it needs four hexadecimal characters at the start and
// otherwise gives 0. CNVWW takes the high word first: 1 and 0 give 65536. Option A at position 2
// uses characters 1 and 2, the high byte first, so AB is 4142h; at position 1 no character stands
// before it, so just the low byte is moved. Positions above 256 count as 256.
const StringCase kConversionCases[] = {
    {"CnvwnCollectsTheFirstFiveDigits", "Tel 03-1234", "", {}, {"CNVWN \"WM1,AAA\""}, "Tel 03-1234", 3123},
    {"CnvwnAboveTheMaximum", "99999", "", {}, {"CNVWN \"WM1,AAA\""}, "99999", 65535},
    {"CnvwnTheMaximum", "65535", "", {}, {"CNVWN \"WM1,AAA\""}, "65535", 65535},
    {"CnvwnFewDigits", "a1b2", "", {}, {"CNVWN \"WM1,AAA\""}, "a1b2", 12},
    {"CnvwnWithoutDigits", "abc", "", {7}, {"CNVWN \"WM1,AAA\""}, "abc", 0},
    {"CnvwnOfAFullString", kFullOnes, "", {}, {"CNVWN \"WM1,AAA\""}, kFullOnes, 11111},
    {"CnvwnHex", "1aF3", "", {}, {"CNVWN \"WM1,AAA,H\""}, "1aF3", 0x1AF3},
    {"CnvwnHexTakesFourCharacters", "12345", "", {}, {"CNVWN \"WM1,AAA,H\""}, "12345", 0x1234},
    {"CnvwnHexWithANonDigit", "1G", "", {7}, {"CNVWN \"WM1,AAA,H\""}, "1G", 0},
    {"CnvwnHexOfAShortString", "12", "", {7}, {"CNVWN \"WM1,AAA,H\""}, "12", 0},
    {"CnvnwPlain", "old text", "", {7}, {"CNVNW \"AAA,WM1\""}, "7", 7},
    {"CnvnwZero", "", "", {0}, {"CNVNW \"AAA,WM1\""}, "0", 0},
    {"CnvnwPadded", "", "", {7}, {"CNVNW \"AAA,WM1,3\""}, "007", 7},
    {"CnvnwPaddedNeverCuts", "", "", {12345}, {"CNVNW \"AAA,WM1,2\""}, "12345", 12345},
    {"CnvnwPaddedToFive", "", "", {42}, {"CNVNW \"AAA,WM1,5\""}, "00042", 42},
    {"CnvnwHex", "", "", {255}, {"CNVNW \"AAA,WM1,H\""}, "00FF", 255},
    {"CnvnwMaximum", kFullX, "", {65535}, {"CNVNW \"AAA,WM1\""}, "65535", 65535},
    {"CnvwwAboveSixteenBits", "", "", {1, 0}, {"CNVWW \"AAA,BBB,WM1\""}, "65536", kUnchecked},
    {"CnvwwTenDigits", "", "", {65535, 65535}, {"CNVWW \"AAA,BBB,WM1\""}, "4294967295", kUnchecked},
    {"CnvwwZero", "x", "", {0, 0}, {"CNVWW \"AAA,BBB,WM1\""}, "0", kUnchecked},
    {"CnvwwLowOnly", "", "", {0, 123}, {"CNVWW \"AAA,BBB,WM1\""}, "123", kUnchecked},
    {"CnvwcFirstCharacter", "AB", "", {}, {"CNVWC \"WM1,AAA\""}, "AB", 0x41},
    {"CnvwcIntoTheLowByte", "AB", "", {0x1200}, {"CNVWC \"WM1,AAA,#2,L\""}, "AB", 0x1242},
    {"CnvwcIntoTheHighByte", "AB", "", {0x0012}, {"CNVWC \"WM1,AAA,#2,H\""}, "AB", 0x4212},
    {"CnvwcBothBytes", "AB", "", {}, {"CNVWC \"WM1,AAA,#2,A\""}, "AB", 0x4142},
    {"CnvwcBothBytesAtOneIsTheLowByte", "AB", "", {0x1200}, {"CNVWC \"WM1,AAA,#1,A\""}, "AB", 0x1241},
    {"CnvwcPositionFromMemory", "AB", "", {0, 2}, {"CNVWC \"WM1,AAA,BBB,L\""}, "AB", 0x42},
    {"CnvwcPositionAbove256", std::string(255, 'x') + "Z", "", {}, {"CNVWC \"WM1,AAA,#300,L\""},
     std::string(255, 'x') + "Z", 'Z'},
    {"CnvcwOneCharacter", "xyz", "", {0x4142}, {"CNVCW \"AAA,WM1\""}, "B", kUnchecked},
    {"CnvcwLowByte", "xyz", "", {0x4142}, {"CNVCW \"AAA,WM1,L,#2\""}, "xBz", kUnchecked},
    {"CnvcwHighByte", "xyz", "", {0x4142}, {"CNVCW \"AAA,WM1,H,#2\""}, "xAz", kUnchecked},
    {"CnvcwBothBytes", "xyz", "", {0x4142}, {"CNVCW \"AAA,WM1,A,#2\""}, "ABz", kUnchecked},
    {"CnvcwBothBytesAtOneIsTheLowByte", "xyz", "", {0x4142}, {"CNVCW \"AAA,WM1,A,#1\""}, "Byz", kUnchecked},
    {"CnvcwWritesNoTerminator", "xyz", "", {0x4142}, {"CNVCW \"AAA,WM1,L,#5\""}, "xyz", kUnchecked},
    {"CnvcwZeroByteEndsTheString", "xyz", "", {0x4100}, {"CNVCW \"AAA,WM1,L,#1\""}, "", kUnchecked},
    {"CnvcwLastPositionOfAFullString", kFullX, "", {0x41}, {"CNVCW \"AAA,WM1,L,#256\""},
     std::string(255, 'x') + "A", kUnchecked},
    {"BcnvcwOfFive", "", "", {5}, {"BCNVCW \"AAA,WM1\""}, "0000000000000101", 5},
    {"BcnvcwOfTheMaximum", kFullX, "", {65535}, {"BCNVCW \"AAA,WM1\""}, "1111111111111111", 65535},
    {"BcnvwcOfOne", "1", "", {}, {"BCNVWC \"WM1,AAA\""}, "1", 32768},
    {"BcnvwcOfFive", "0000000000000101", "", {}, {"BCNVWC \"WM1,AAA\""}, "0000000000000101", 5},
    {"BcnvwcOtherCharactersClear", "1x1", "", {}, {"BCNVWC \"WM1,AAA\""}, "1x1", 0xA000},
    {"BcnvwcOfAFullString", kFullOnes, "", {}, {"BCNVWC \"WM1,AAA\""}, kFullOnes, 65535},
    {"WmbinOfOneCharacter", "A", "", {}, {"WMBIN \"WM1\""}, "01000001", kUnchecked},
    {"WmbinOfTwoCharacters", "AB", "", {}, {"WMBIN \"WM1\""}, "01000001,01000010", kUnchecked},
    {"WmbinOfEmpty", "", "", {}, {"WMBIN \"WM1\""}, "00000000", kUnchecked},
    {"WmbinOfAFullString", kFullX, "", {}, {"WMBIN \"WM1\""},
     [] {
       // The letter x is 78h, which is 01111000 in binary.
       std::string text = "01111000";
       // 28 groups of eight digits and 27 commas make 251 characters. One more group with its
       // comma would need 260, more than the memory holds, so WMBIN stops after 28 characters of
       // the source.
       for (int i = 1; i < 28; ++i) text += ",01111000";
       return text;
     }(),
     kUnchecked},
    {"BinwmOfOneByte", "01000001", "", {}, {"BINWM \"WM1\""}, "A", kUnchecked},
    {"BinwmSkipsTheCommas", "01000001,01000010", "", {}, {"BINWM \"WM1\""}, "AB", kUnchecked},
    {"BinwmShortGroupIsRightAligned", "101", "", {}, {"BINWM \"WM1\""}, "\x05", kUnchecked},
    {"BinwmZeroByteEndsTheString", "00000000,01000001", "", {}, {"BINWM \"WM1\""}, "", kUnchecked},
    {"BinwmOfEmpty", "", "", {}, {"BINWM \"WM1\""}, "", kUnchecked},
    {"BinwmOfAFullString", kFullOnes, "", {}, {"BINWM \"WM1\""}, std::string(28, '\xff'), kUnchecked},
    {"WmbinThenBinwm", "Hi!", "", {}, {"WMBIN \"WM1\"", "BINWM \"WM1\""}, "Hi!", kUnchecked},
    {"KnjchkLeadByte", "\x82\xa0", "", {7}, {"KNJCHK \"WM1,AAA\""}, "\x82\xa0", 1},
    {"KnjchkUpperLeadRange", "\xe0\x40", "", {}, {"KNJCHK \"WM1,AAA\""}, "\xe0\x40", 1},
    {"KnjchkAscii", "A", "", {7}, {"KNJCHK \"WM1,AAA\""}, "A", 0},
    {"KnjchkHalfWidthKatakana", "\xb1", "", {7}, {"KNJCHK \"WM1,AAA\""}, "\xb1", 0},
    {"KnjchkAboveTheTable", "\xfd", "", {7}, {"KNJCHK \"WM1,AAA\""}, "\xfd", 0},
    {"KnjchkOfEmpty", "", "", {7}, {"KNJCHK \"WM1,AAA\""}, "", 0},
};

// BCNVWC puts the first character into bit 15, so a lone 1 is 32768 and 1x1 is A000h; a full
// string is read for 16 characters only. BINWM aligns a short group to the right, 101 giving 5,
// and a zero byte hides what comes after it. A full string of ones gives 28 bytes of FFh, not 32.
// KNJCHK looks at the first byte: 82h and E0h begin a two-byte character and give 1, while 41h,
// B1h, FDh and an empty text give 0.
INSTANTIATE_TEST_SUITE_P(Conversions, StringResults, ::testing::ValuesIn(kConversionCases), CaseName());

// --- Branches ----------------------------------------------------------------

struct BranchCase {
  const char* name;
  std::string w1, w2;
  std::vector<std::string> lines;  // the flag lines follow
  unsigned flags;                  // 3: next line ran, 2: one skipped, 1: two skipped
};

class StringBranches : public MemoryProgramTest, public ::testing::WithParamInterface<BranchCase> {};

TEST_P(StringBranches, MoveOnByTheResult) {
  const BranchCase& c = GetParam();
  for (LoadMode mode : kBothModes) {
    SCOPED_TRACE(ModeName(mode));
    preset[0] = c.w1;
    preset[1] = c.w2;
    // The flag lines come directly after the row's own lines, so the branching command has to be
    // the last of these. SETM or BCNVCW lines before it just prepare its operands.
    ASSERT_TRUE(Execute(WithFlagLines(c.lines), mode)) << messages;
    EXPECT_EQ(FlagsSet(), c.flags);
    ExpectGuardBytesClear();
  }
}

// IFWM takes the text sought first and the text searched second. With < it may stand anywhere;
// with = it has to equal the whole text or the given range, which counts from 1 and includes both
// ends: 3 to 4 of xxabyy is ab. An end before the start takes one character, and an end past the
// text stops there. An empty text is found only in another empty one.
const BranchCase kBranchCases[] = {
    {"IfwmContained", "xxabyy", "", {"IFWM \"'ab',WM1,<\""}, 3},
    {"IfwmEqualFailsOnALongerText", "xxabyy", "", {"IFWM \"'ab',WM1,=\""}, 2},
    {"IfwmEqualOnARange", "xxabyy", "", {"IFWM \"'ab',WM1,=,#3,#4\""}, 3},
    {"IfwmRangeSeparatorIsAnyCharacter", "xxabyy", "", {"IFWM \"'ab',WM1,=/#3,#4\""}, 3},
    {"IfwmRangeEndBeforeItsStartTakesOneCharacter", "xxabyy", "", {"IFWM \"'a',WM1,=,#3,#1\""}, 3},
    {"IfwmRangeStopsAtTheEnd", "xxabyy", "", {"IFWM \"'yy',WM1,=,#5,#300\""}, 3},
    {"IfwmRangeFromMemories", "xxabyy", "",
     {"SETM \"AAA,#3\"", "SETM \"BBB,#4\"", "IFWM \"'ab',WM1,=,AAA,BBB\""}, 3},
    {"IfwmMemoriesEqual", "same", "same", {"IFWM \"WM2,WM1,=\""}, 3},
    {"IfwmMemoriesDiffer", "same", "sane", {"IFWM \"WM2,WM1,=\""}, 2},
    {"IfwmMemoryContained", "xxab", "ab", {"IFWM \"WM2,WM1,<\""}, 3},
    {"IfwmNotContained", "ab", "", {"IFWM \"'abc',WM1,<\""}, 2},
    {"IfwmFindsAPatternAfterAFailedPartialMatch", "aaab", "", {"IFWM \"'aab',WM1,<\""}, 3},
    {"IfwmEmptyInEmpty", "", "", {"IFWM \"'',WM1,<\""}, 3},
    {"IfwmEmptyNotInAText", "abc", "", {"IFWM \"'',WM1,<\""}, 2},
    {"IfwmEmptyEqualsEmpty", "", "", {"IFWM \"'',WM1,=\""}, 3},
    {"IfwmFullStringsEqual", kFullX, kFullX, {"IFWM \"WM2,WM1,=\""}, 3},
    {"IfwmFullStringIsNotItsPrefix", kFullX, std::string(255, 'x'), {"IFWM \"WM2,WM1,=\""}, 2},
    {"IfwmPrefixContainedInAFullString", kFullX, std::string(255, 'x'), {"IFWM \"WM2,WM1,<\""}, 3},
    {"IfwmLastCharacterOfAFullString", std::string(255, 'x') + "q", "", {"IFWM \"'q',WM1,=,#256,#256\""}, 3},
    {"TestwmMatchSkipsTheNextLine", "123", "", {"TESTWM \"'%%%',WM1\""}, 2},
    {"TestwmNoMatchRunsTheNextLine", "12a", "", {"TESTWM \"'%%%',WM1\""}, 3},
    {"TestwmMatchMustEndAtTheEnd", "xOK12", "", {"TESTWM \"'OK%%',WM1\""}, 2},
    {"TestwmMatchNotAtTheEnd", "OK12x", "", {"TESTWM \"'OK%%',WM1\""}, 3},
    {"TestwmPatternFromMemory", "ab", "?b", {"TESTWM \"WM2,WM1\""}, 2},
    {"TestwmEscapedWildcard", "a?", "", {"TESTWM \"'\\?',WM1\""}, 2},
    {"TestwmEscapedWildcardIsLiteral", "ab", "", {"TESTWM \"'\\?',WM1\""}, 3},
    {"TestwmFullPatternOnAFullString", kFullX, kFullX, {"TESTWM \"WM2,WM1\""}, 2},
    {"FzcmpZeroRunsTheNextLine", "0102", "", {"FZCMP \"WM1,#1\""}, 3},
    {"FzcmpOneSkipsOneLine", "0102", "", {"FZCMP \"WM1,#2\""}, 2},
    {"FzcmpOtherSkipsTwoLines", "0102", "", {"FZCMP \"WM1,#4\""}, 1},
    {"FzcmpPastTheEndSkipsTwoLines", "0102", "", {"FZCMP \"WM1,#5\""}, 1},
    {"FzcmpPositionZeroSkipsTwoLines", "0102", "", {"FZCMP \"WM1,#0\""}, 1},
    {"FzcmpPositionAbove256SkipsTwoLines", std::string(256, '0'), "", {"FZCMP \"WM1,#257\""}, 1},
    {"FzcmpPositionFromMemory", "0102", "", {"SETM \"AAA,#3\"", "FZCMP \"WM1,AAA\""}, 3},
    {"FzcmpLastCharacterOfAFullString", std::string(255, 'x') + "1", "", {"FZCMP \"WM1,#256\""}, 2},
    {"FzcmpOnBcnvcwDigits", "", "", {"SETM \"AAA,#5\"", "BCNVCW \"AAA,WM1\"", "FZCMP \"WM1,#14\""}, 2},
};

// TESTWM works the other way round from IFWM: a match skips the next line. Its % stands for a
// digit and ? for one character, a backslash makes the next one literal, and the match may begin
// anywhere but must reach the end, so OK%% fits xOK12 and not OK12x. FZCMP reads one character: 0
// runs the next line, 1 skips one, and another character or a position outside the text skips two.
// For 5 the sixteen digits end in 0101, so position 14 holds a 1.
INSTANTIATE_TEST_SUITE_P(Commands, StringBranches, ::testing::ValuesIn(kBranchCases), CaseName());

// --- Fields ------------------------------------------------------------------

using Fields = std::array<std::string, 8>;

// A string memory's 256 bytes made of eight 32-byte fields.
std::string FieldBytes(const Fields& fields) {
  // Starting from zeros gives each field shorter than 32 bytes its closing 0 byte, and an unused
  // rest that is known.
  std::string bytes(256, '\0');
  // Replaces as many bytes as it inserts, so the total stays 256 and the later fields keep their
  // places. A field may have at most 32 characters; a longer one would run into the next.
  for (unsigned k = 0; k < 8; ++k) bytes.replace(k * 32, fields[k].size(), fields[k]);
  return bytes;
}

// The two sets differ in case and in length, so a result shows which memory and which field it
// came from, and a copy that lost a character is noticed.
const Fields kLower = {"a", "b", "c", "d", "e", "f", "g", "h"};
const Fields kUpper = {"AA", "BB", "CC", "DD", "EE", "FF", "GG", "HH"};

struct FieldCase {
  const char* name;
  std::vector<std::string> lines;
  Fields fields;  // WM1's fields afterwards
};

class DvwmFields : public MemoryProgramTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(DvwmFields, CopyOrRotate) {
  const FieldCase& c = GetParam();
  for (LoadMode mode : kBothModes) {
    SCOPED_TRACE(ModeName(mode));
    preset[0] = FieldBytes(kLower);
    preset[1] = FieldBytes(kUpper);
    ASSERT_TRUE(Execute(c.lines, mode)) << messages;
    for (unsigned k = 0; k < 8; ++k) {
      // Read straight from the memory, because a text read from the start would end at the first
      // field's 0 byte and hide the other seven.
      const char* field = reinterpret_cast<const char*>(script().memories.strings[0] + k * 32);
      // A field of 32 characters has no 0 byte of its own; the limit keeps the read from going on
      // into the next field. The message counts fields from 1, as the commands do.
      EXPECT_EQ(std::string(field, strnlen(field, 32)), c.fields[k]) << "field " << k + 1;
    }
    ExpectGuardBytesClear();
  }
}

// The second operand chooses the target: 1 to 8 are fields, 0 or empty is the first, 10 is the
// whole memory, 11 moves the fields up by one with the eighth going round to the first, and 21
// moves them down; 9 falls to the eighth. A source field above eight is also the eighth, so 12
// gives HH. In the last row field 1 of WM2 is filled by 32 of the 40 characters and has no 0 byte,
// and the copy must still stop after 32.
const FieldCase kFieldCases[] = {
    {"RotateUp", {"DVWM \"WM1,#11,WM2\""}, {"h", "a", "b", "c", "d", "e", "f", "g"}},
    {"RotateDown", {"DVWM \"WM1,#21,'unused'\""}, {"b", "c", "d", "e", "f", "g", "h", "a"}},
    {"LiteralIntoAField", {"DVWM \"WM1,#3,'hello'\""}, {"a", "b", "hello", "d", "e", "f", "g", "h"}},
    {"LiteralOf32Characters", {"DVWM \"WM1,#2,'" + std::string(32, 'L') + "'\""},
     {"a", std::string(32, 'L'), "c", "d", "e", "f", "g", "h"}},
    {"EmptyFieldIsTheFirst", {"DVWM \"WM1,,'x'\""}, {"x", "b", "c", "d", "e", "f", "g", "h"}},
    {"FieldZeroIsTheFirst", {"DVWM \"WM1,#0,'x'\""}, {"x", "b", "c", "d", "e", "f", "g", "h"}},
    {"OtherFieldNumbersAreTheEighth", {"DVWM \"WM1,#9,'z'\""}, {"a", "b", "c", "d", "e", "f", "g", "z"}},
    {"FieldFromMemory", {"SETM \"AAA,#4\"", "DVWM \"WM1,AAA,'q'\""}, {"a", "b", "c", "q", "e", "f", "g", "h"}},
    {"MemoryFieldIntoField", {"DVWM \"WM1,#2,WM2,#3\""}, {"a", "CC", "c", "d", "e", "f", "g", "h"}},
    {"SourceFieldAboveEightIsTheEighth", {"DVWM \"WM1,#1,WM2,#12\""}, {"HH", "b", "c", "d", "e", "f", "g", "h"}},
    {"SourceFieldEmpty", {"DVWM \"WM1,#1,WM2,\""}, {"AA", "b", "c", "d", "e", "f", "g", "h"}},
    {"SourceFieldLeftOut", {"DVWM \"WM1,#1,WM2\""}, {"AA", "b", "c", "d", "e", "f", "g", "h"}},
    {"WholeMemory", {"DVWM \"WM1,#10,WM2\""}, kUpper},
    {"WholeLiteral", {"DVWM \"WM1,#10,'xy'\""}, {"xy", "", "", "", "", "", "", ""}},
    {"FieldCopyStopsAfter32Bytes", {"MOVWM \"WM2,,'" + std::string(40, 'y') + "',,\"", "DVWM \"WM1,#8,WM2,#1\""},
     {"a", "b", "c", "d", "e", "f", "g", std::string(32, 'y')}},
};

INSTANTIATE_TEST_SUITE_P(Commands, DvwmFields, ::testing::ValuesIn(kFieldCases), CaseName());

// A field copy writes up to the source's 0 byte: the rest of the field stays.
TEST_F(MemoryProgramTest, DvwmLeavesTheRestOfTheTargetField) {
  preset[0] = "abcdef";
  ASSERT_TRUE(Execute({"DVWM \"WM1,#1,'xy'\""}, LoadMode::kQuietChecked)) << messages;
  // The length 6 is given because a plain literal would end at its 0 byte. The copy writes x, y
  // and a 0 over a, b and c, and def stays behind it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(script().memories.strings[0]), 6), std::string("xy\0def", 6));
}

// Positions beyond the visible text write there and never past the 256th byte.
TEST_F(MemoryProgramTest, PositionedWritesStayInsideTheString) {
  preset[0] = "abc";
  // Position 10 is byte 9 and position 300 is brought down to the last byte, 255. For option A the
  // second character goes to the last byte as well, so the two bytes land in 254 and 255.
  ASSERT_TRUE(Execute({"MOVWM \"WM1,#10,'X',,\"", "MOVWM \"WM1,#300,'Y',,\"", "SETM \"AAA,#H5A5A\"",
                       "CNVCW \"AAA,WM2,A,#300\""},
                      LoadMode::kQuietChecked))
      << messages;
  // The 0 byte after abc is still in place, so the X and Y written further on do not become part
  // of the text.
  EXPECT_EQ(Text(0), "abc");
  EXPECT_EQ(RawByte(0, 9), 'X');
  EXPECT_EQ(RawByte(0, 255), 'Y');
  // Both halves of 5A5Ah are the same, so this checks where the bytes go and not their order.
  EXPECT_EQ(RawByte(1, 254), 0x5A);
  EXPECT_EQ(RawByte(1, 255), 0x5A);
  ExpectGuardBytesClear();
}

// --- Malformed arguments ---------------------------------------------------

const char kFigure[] = "\x1b[41mfigure is improper\r\n";
// A string memory's name is shown in the same way when a number is wanted, and the reverse, so
// those rows spell out the name with the same colour code.
const char kNope[] = "\x1b[31mNOPE\r\n";

// The last column is the text for a bad number or an unusable name, and empty for a fault in the
// argument's form. An empty last position in MOVWM still needs its comma. CNVNW accepts widths
// from 2 to 5, so 1 and 6 are refused, and a DVWM literal may fill a field's 32 bytes but not 33.
// In #1;#2 the semicolon does not end the number, so it counts as a bad figure. Names that begin
// with a control byte are refused without being shown.
const MemoryErrorCase kErrorCases[] = {
    {"MovwmOnlyTheTarget", "MOVWM \"WM1\"", "MOVWM", ""},
    {"MovwmLiteralWithoutClosingApostrophe", "MOVWM \"WM1,,'abc,,\"", "MOVWM", ""},
    {"MovwmLiteralNotFollowedByAComma", "MOVWM \"WM1,,'abc'x,,\"", "MOVWM", ""},
    {"MovwmEmptyLastFieldWithoutItsComma", "MOVWM \"WM1,,'abc',\"", "MOVWM", ""},
    {"MovwmUndeclaredSource", "MOVWM \"WM1,,NOPE,,\"", "MOVWM", kNope},
    {"MovwmUndeclaredTarget", "MOVWM \"NOPE,,'a',,\"", "MOVWM", kNope},
    {"MovwmBadPosition", "MOVWM \"WM1,#x,'a',,\"", "MOVWM", kFigure},
    {"MovwmPositionAboveTheMaximum", "MOVWM \"WM1,#65536,'a',,\"", "MOVWM", kFigure},
    {"MovwmEscapeAbove255", "MOVWM \"WM1,,'#300_',,\"", "MOVWM", ""},
    {"MovwmNumericMemoryAsString", "MOVWM \"AAA,,'a',,\"", "MOVWM", "\x1b[31mAAA\r\n"},
    {"AddwmOneOperand", "ADDWM \"WM1\"", "ADDWM", ""},
    {"AddwmUndeclared", "ADDWM \"WM1,NOPE\"", "ADDWM", kNope},
    {"LenwmStringAsNumber", "LENWM \"WM1,WM1\"", "LENWM", "\x1b[31mWM1\r\n"},
    {"LenwmWithoutString", "LENWM \"AAA\"", "LENWM", ""},
    {"IfwmLiteralWithoutComma", "IFWM \"'ab'WM1,=\"", "IFWM", ""},
    {"IfwmLiteralWithoutClosingApostrophe", "IFWM \"'ab,WM1,=\"", "IFWM", ""},
    {"IfwmOtherOperation", "IFWM \"'ab',WM1,>\"", "IFWM", ""},
    {"IfwmWithoutOperation", "IFWM \"'ab',WM1\"", "IFWM", ""},
    {"IfwmRangeWithoutItsEnd", "IFWM \"'ab',WM1,=,#1\"", "IFWM", ""},
    {"IfwmRangeWithoutComma", "IFWM \"'ab',WM1,=,#1;#2\"", "IFWM", kFigure},
    {"TestwmLiteralWithoutComma", "TESTWM \"'abc\"", "TESTWM", ""},
    {"TestwmWithoutString", "TESTWM \"WM1\"", "TESTWM", ""},
    {"CnvwnOtherOption", "CNVWN \"WM1,AAA,X\"", "CNVWN", ""},
    {"CnvwnLowerCaseOption", "CNVWN \"WM1,AAA,h\"", "CNVWN", ""},
    {"CnvwnTextAfterTheOption", "CNVWN \"WM1,AAA,HX\"", "CNVWN", ""},
    {"CnvwnUndeclaredNumber", "CNVWN \"WM1,NOPE\"", "CNVWN", kNope},
    {"CnvnwSixDigits", "CNVNW \"AAA,WM1,6\"", "CNVNW", ""},
    {"CnvnwOneDigit", "CNVNW \"AAA,WM1,1\"", "CNVNW", ""},
    {"CnvnwEmptyOption", "CNVNW \"AAA,WM1,\"", "CNVNW", ""},
    {"CnvwwWithoutString", "CNVWW \"AAA,BBB\"", "CNVWW", ""},
    {"CnvwwStringAsLowWord", "CNVWW \"AAA,WM1,WM2\"", "CNVWW", "\x1b[31mWM1\r\n"},
    {"CnvwcPositionWithoutLetter", "CNVWC \"WM1,AAA,#1\"", "CNVWC", ""},
    {"CnvwcOtherLetter", "CNVWC \"WM1,AAA,#1,X\"", "CNVWC", ""},
    {"CnvwcTextAfterTheLetter", "CNVWC \"WM1,AAA,#1,LX\"", "CNVWC", ""},
    {"CnvwcPositionAboveTheMaximum", "CNVWC \"WM1,AAA,#70000,L\"", "CNVWC", kFigure},
    {"CnvcwLetterWithoutPosition", "CNVCW \"AAA,WM1,L\"", "CNVCW", ""},
    {"CnvcwTextAfterThePosition", "CNVCW \"AAA,WM1,L,#1,x\"", "CNVCW", ""},
    {"CnvcwOtherLetter", "CNVCW \"AAA,WM1,X,#1\"", "CNVCW", ""},
    {"BcnvcwOperandsSwapped", "BCNVCW \"WM1,AAA\"", "BCNVCW", "\x1b[31mWM1\r\n"},
    {"BcnvwcWithoutNumber", "BCNVWC \"WM1\"", "BCNVWC", ""},
    {"WmbinUndeclared", "WMBIN \"NOPE\"", "WMBIN", kNope},
    {"BinwmEmptyArgument", "BINWM \"\"", "BINWM", ""},
    {"KnjchkWithoutNumber", "KNJCHK \"WM1\"", "KNJCHK", ""},
    {"FzcmpWithoutPosition", "FZCMP \"WM1\"", "FZCMP", ""},
    {"FzcmpBadPosition", "FZCMP \"WM1,#x\"", "FZCMP", kFigure},
    {"DvwmLiteralOf33Characters", "DVWM \"WM1,#1,'" + std::string(33, 'x') + "'\"", "DVWM", ""},
    {"DvwmLiteralWithoutClosingApostrophe", "DVWM \"WM1,#1,'abc\"", "DVWM", ""},
    {"DvwmOnlyTheTarget", "DVWM \"WM1\"", "DVWM", ""},
    {"DvwmBadSourceField", "DVWM \"WM1,#1,WM2,#x\"", "DVWM", kFigure},
    {"NameStartingWithAControlByte", "MOVWM \"\x01W1,,'a',,\"", "MOVWM", ""},
    {"SourceNameStartingWithAControlByte", "ADDWM \"WM1,\x1fW2x\"", "ADDWM", ""},
    {"ForgedReferenceToAStringMemory", "LENWM \"AAA,\x05\x01\x7fxx\"", "LENWM", ""},
};

INSTANTIATE_TEST_SUITE_P(StringMemories, MemoryErrors, ::testing::ValuesIn(kErrorCases), CaseName());

// --- The checker tool and the examples ---------------------------------

class StringCheckTool : public MemoryProgramTest {
 protected:
  // Puts the source into the simulated directory as NAME.PRG but hands the tool the name without
  // its extension. The result is 0 when the program passes and 1 when it does not; what the tool
  // printed is kept in output.
  int Check(const std::string& name, const std::string& source) {
    sys.host.directory.Write(name + ".PRG", source);
    ::testing::internal::CaptureStdout();
    int code = CheckProgramFile(system(), name.c_str());
    // Ends the capture begun before the call. This has to happen before returning, or the next
    // capture would fail and the test's own output would be swallowed.
    output = ::testing::internal::GetCapturedStdout();
    return code;
  }
  std::string output;
};

TEST_F(StringCheckTool, RefusesUndeclaredMemoriesLargeNumbersAndMalformedArguments) {
  struct Case {
    // The tool prints plain text: the expected lines have no colour codes and no carriage returns,
    // unlike kFigure and kNope above. The keyword and the message after it stand together without
    // a space.
    const char* line;
    const char* shown;
  } cases[] = {
      {"LENWM \"AAA,NOWHERE\"", "\nNOWHERE\nLENWMmistake is found in the command\n"},
      {"ADDM \"AAA,#65536\"", "figure is improper\nADDMmistake is found in the command\n"},
      {"IFWM \"'ab',WM1\"", "IFWMmistake is found in the command\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Both memories are declared, so the line under test is the one fault in the program.
    std::string source = Program({"MEM \"AAA\"", "WMEM \"WM1\"", c.line, "END \"0\""});
    EXPECT_EQ(Check("BAD", source), 1);
    // Searched for rather than compared as a whole, since the tool prints other lines too, such as
    // the closing one checked next.
    EXPECT_NE(output.find(c.shown), std::string::npos) << output;
    EXPECT_NE(output.find("Error exists in the program"), std::string::npos) << output;
  }
}

std::string ReadExample(const std::string& name) {
  // The examples folder stands beside tests/, three folders above this file's.
  std::filesystem::path root = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
  // The path is fixed when the test is compiled, so the source tree has to be in its place when
  // the test runs. Binary mode keeps the line ends as they are in the file.
  std::ifstream file(root / "examples" / name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  // A file that cannot be opened gives an empty text and no error, so the caller has to test for
  // that.
  return text.str();
}

TEST_F(StringCheckTool, TheMemoryExamplesPassTheCheck) {
  for (const char* name : {"COUNTER", "RECORD"}) {
    SCOPED_TRACE(name);
    std::string source = ReadExample(std::string(name) + ".PRG");
    // Stops here when the example was not found, so that a wrong path is not mistaken for a result
    // of the check.
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(Check(name, source), 0) << output;
  }
}

}  // namespace
}  // namespace peliotre::testing
