/*
 * Runs short programs of arithmetic, bit and comparison commands on 16-bit number memories and
 * checks the values, the branch taken or the error shown. Table rows feed parameterised tests, and
 * the value and branch tests run a row in both load modes within one test body, so a result may
 * not depend on the mode. Starting values are preset before Execute; memories, flags and messages
 * are read after it. Rows with faulty arguments go to the MemoryErrors suite, and a last test
 * tries names that begin with a control byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_program_fixture.h"

namespace peliotre::testing {
namespace {

// --- Results -------------------------------------------------------------

struct ResultCase {
  const char* name;
  std::vector<std::string> lines;
  // A memory that the lines do not write is expected to be 0, so a stray write into one of the
  // other three fails the row as well.
  uint16_t a, b, q, r;  // AAA, BBB, QQQ and RRR afterwards
};

// The leading :: reaches GoogleTest, because plain testing would name the enclosing
// peliotre::testing here.
class NumericResults : public MemoryProgramTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(NumericResults, GiveTheValues) {
  const ResultCase& c = GetParam();
  // LoopRepeatsWithResolvedNames does not set AAA or BBB first, so it gives 3 and 6 in the second
  // mode only if Execute starts from fresh memories.
  for (LoadMode mode : kBothModes) {
    SCOPED_TRACE(ModeName(mode));
    ASSERT_TRUE(Execute(c.lines, mode)) << messages;
    EXPECT_EQ(Number(kA), c.a);
    EXPECT_EQ(Number(kB), c.b);
    EXPECT_EQ(Number(kQ), c.q);
    EXPECT_EQ(Number(kR), c.r);
    // Saturation and division by zero are results, not errors, so they too must leave the messages
    // empty.
    EXPECT_EQ(messages, "");
  }
}

// DIVM with two operands rounds up and overwrites the first, 7 / 2 = 4; with four it keeps the
// first and stores quotient and remainder, 3 and 1. Sums and products stop at 65535 (300 * 300
// would be 90000) and differences at 0, while MEMSFT drops bits shifted out, 1234h left by 4 =
// 2340h. In the loop row AAA goes 1, 2, 3 and BBB 1, 3, 6; GOTO runs while AAA is below 3.
const ResultCase kResultCases[] = {
    {"SetmImmediate", {"SETM \"AAA,#1234\""}, 1234, 0, 0, 0},
    {"SetmHexImmediate", {"SETM \"AAA,#HfFfF\""}, 65535, 0, 0, 0},
    {"SetmLargestDecimal", {"SETM \"AAA,#65535\""}, 65535, 0, 0, 0},
    {"SetmFromMemory", {"SETM \"BBB,#7\"", "SETM \"AAA,BBB\""}, 7, 7, 0, 0},
    {"SetmIgnoresTextAfterTheValue", {"SETM \"AAA,#5,five\"", "SETM \"BBB,AAA,copy\""}, 5, 5, 0, 0},
    {"AddmAdds", {"SETM \"AAA,#2\"", "SETM \"BBB,#3\"", "ADDM \"AAA,BBB\""}, 5, 3, 0, 0},
    {"AddmSaturatesAtTheMaximum", {"SETM \"AAA,#65535\"", "ADDM \"AAA,#1\""}, 65535, 0, 0, 0},
    {"SubmSubtracts", {"SETM \"AAA,#7\"", "SUBM \"AAA,#5\""}, 2, 0, 0, 0},
    {"SubmBelowZeroGivesZero", {"SETM \"AAA,#5\"", "SETM \"BBB,#7\"", "SUBM \"AAA,BBB\""}, 0, 7, 0, 0},
    {"MulmMultiplies", {"SETM \"AAA,#300\"", "MULM \"AAA,#200\""}, 60000, 0, 0, 0},
    {"MulmSaturatesAtTheMaximum", {"SETM \"AAA,#300\"", "MULM \"AAA,#300\""}, 65535, 0, 0, 0},
    {"DivmRoundsUp", {"SETM \"AAA,#7\"", "DIVM \"AAA,#2\""}, 4, 0, 0, 0},
    {"DivmExact", {"SETM \"AAA,#8\"", "SETM \"BBB,#2\"", "DIVM \"AAA,BBB\""}, 4, 2, 0, 0},
    {"DivmByZeroGivesZero", {"SETM \"AAA,#7\"", "DIVM \"AAA,#0\""}, 0, 0, 0, 0},
    {"DivmOfTheMaximumByOne", {"SETM \"AAA,#65535\"", "DIVM \"AAA,#1\""}, 65535, 0, 0, 0},
    {"DivmIntoQuotientAndRemainder", {"SETM \"AAA,#7\"", "DIVM \"AAA,#2,QQQ,RRR\""}, 7, 0, 3, 1},
    {"DivmByMemoryIntoQuotientAndRemainder",
     {"SETM \"AAA,#100\"", "SETM \"BBB,#7\"", "DIVM \"AAA,BBB,QQQ,RRR\""}, 100, 7, 14, 2},
    {"DivmByZeroIntoQuotientAndRemainder",
     {"SETM \"AAA,#7\"", "SETM \"QQQ,#9\"", "SETM \"RRR,#9\"", "DIVM \"AAA,#0,QQQ,RRR\""}, 7, 0, 0, 0},
    {"MemandMasks", {"SETM \"AAA,#H1234\"", "MEMAND \"AAA,#H0FF0\""}, 0x0230, 0, 0, 0},
    {"MemorByMemory", {"SETM \"AAA,#H1200\"", "SETM \"BBB,#H0034\"", "MEMOR \"AAA,BBB\""}, 0x1234, 0x34, 0, 0},
    {"MemxorFlips", {"SETM \"AAA,#HFF00\"", "MEMXOR \"AAA,#H0FF0\""}, 0xF0F0, 0, 0, 0},
    {"MemsftRight", {"SETM \"AAA,#H1234\"", "MEMSFT \"AAA,#4,R\""}, 0x0123, 0, 0, 0},
    {"MemsftLeftDropsHighBits", {"SETM \"AAA,#H1234\"", "MEMSFT \"AAA,#4,L\""}, 0x2340, 0, 0, 0},
    {"MemsftTopBitRightByFifteen", {"SETM \"AAA,#H8000\"", "MEMSFT \"AAA,#15,R\""}, 1, 0, 0, 0},
    {"MemsftBySixteenGivesZero", {"SETM \"AAA,#HFFFF\"", "MEMSFT \"AAA,#16,L\""}, 0, 0, 0, 0},
    {"MemsftByZeroKeepsTheValue", {"SETM \"AAA,#H1234\"", "MEMSFT \"AAA,#0,R\""}, 0x1234, 0, 0, 0},
    {"MemsftByMemoryIgnoresTextAfterTheLetter",
     {"SETM \"AAA,#H00F0\"", "SETM \"BBB,#4\"", "MEMSFT \"AAA,BBB,Right\""}, 0x000F, 4, 0, 0},
    {"LoopRepeatsWithResolvedNames",
     {"LABEL \"AGAIN\"", "ADDM \"AAA,#1\"", "ADDM \"BBB,AAA\"", "IFM \"AAA,#3,B\"", "GOTO \"AGAIN\""}, 3, 6, 0,
     0},
};

INSTANTIATE_TEST_SUITE_P(Commands, NumericResults, ::testing::ValuesIn(kResultCases),
                         CaseName());

// --- IFM -----------------------------------------------------------------

struct ConditionCase {
  const char* name;
  uint16_t a, b;
  const char* argument;
  // True when the line after IFM is to run, false when it is to be skipped.
  bool holds;
};

class IfmConditions : public MemoryProgramTest, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(IfmConditions, RunOrSkipTheNextLine) {
  const ConditionCase& c = GetParam();
  for (LoadMode mode : kBothModes) {
    SCOPED_TRACE(ModeName(mode));
    number_preset[kA] = c.a;
    number_preset[kB] = c.b;
    ASSERT_TRUE(Execute(WithFlagLines({std::string("IFM \"") + c.argument + "\""}), mode)) << messages;
    // The flag lines stand directly behind IFM: 3 means that the next line ran, 2 that it was
    // skipped.
    EXPECT_EQ(FlagsSet(), c.holds ? 3u : 2u);
  }
}

// The condition letters are alternatives, in whatever order they stand: BA and AB both mean above
// or below, so 5 against 5 fails with BA and 9 against 5 holds with AB. With E, A and B together
// one of the three must be true, even for 0 against 65535.
const ConditionCase kConditionCases[] = {
    {"EqualOnEqual", 5, 0, "AAA,#5,E", true},
    {"EqualOnDifferent", 5, 0, "AAA,#6,E", false},
    {"AboveOrEqualOnEqual", 5, 5, "AAA,BBB,AE", true},
    {"BelowOnEqual", 5, 5, "AAA,BBB,B", false},
    {"BelowOnBelow", 4, 5, "AAA,BBB,B", true},
    {"AboveOnAbove", 6, 0, "AAA,#5,A", true},
    {"AboveOnBelow", 4, 0, "AAA,#5,A", false},
    {"AboveOrBelowIsNotEqual", 5, 0, "AAA,#5,BA", false},
    {"AboveOrBelowOnDifferent", 9, 0, "AAA,#5,AB", true},
    {"AllThreeAlwaysHold", 0, 65535, "AAA,BBB,EAB", true},
    {"HexImmediate", 255, 0, "AAA,#HFF,E", true},
};

INSTANTIATE_TEST_SUITE_P(Commands, IfmConditions, ::testing::ValuesIn(kConditionCases),
                         CaseName());

// --- Malformed arguments ---------------------------------------------------

const MemoryErrorCase kErrorCases[] = {
    {"EmptyArgument", "SETM \"\"", "SETM", ""},
    {"NoComma", "SETM \"AAA\"", "SETM", ""},
    {"EmptySecondOperand", "ADDM \"AAA,\"", "ADDM", ""},
    {"NumberAboveTheMaximum", "SETM \"AAA,#65536\"", "SETM", "\x1b[41mfigure is improper\r\n"},
    {"SixDigits", "SUBM \"AAA,#000001\"", "SUBM", "\x1b[41mfigure is improper\r\n"},
    {"FiveHexDigits", "MULM \"AAA,#H12345\"", "MULM", "\x1b[41mfigure is improper\r\n"},
    {"NoDigitAfterTheHash", "SETM \"AAA,#\"", "SETM", "\x1b[41mfigure is improper\r\n"},
    {"LetterInTheNumber", "SETM \"AAA,#12x\"", "SETM", "\x1b[41mfigure is improper\r\n"},
    {"UndeclaredFirst", "SETM \"NOPE,#1\"", "SETM", "\x1b[31mNOPE\r\n"},
    {"UndeclaredSecond", "ADDM \"AAA,NOPE\"", "ADDM", "\x1b[31mNOPE\r\n"},
    {"StringMemoryIsNoNumber", "SETM \"AAA,W1X\"", "SETM", "\x1b[31mW1X\r\n"},
    {"NameOfTwoCharacters", "SETM \"AA,#1\"", "SETM", ""},
    {"DivmQuotientWithoutRemainder", "DIVM \"AAA,#2,QQQ\"", "DIVM", ""},
    {"DivmUndeclaredRemainder", "DIVM \"AAA,#2,QQQ,NOPE\"", "DIVM", "\x1b[31mNOPE\r\n"},
    {"IfmWithoutConditions", "IFM \"AAA,#1\"", "IFM", ""},
    {"IfmEmptyConditions", "IFM \"AAA,#1,\"", "IFM", ""},
    {"IfmOtherLetter", "IFM \"AAA,BBB,EX\"", "IFM", ""},
    {"IfmLowerCaseLetter", "IFM \"AAA,#1,e\"", "IFM", ""},
    {"MemandTextAfterTheValue", "MEMAND \"AAA,#1,x\"", "MEMAND", ""},
    {"MemorWithoutValue", "MEMOR \"AAA\"", "MEMOR", ""},
    {"MemxorUndeclared", "MEMXOR \"NOPE,#1\"", "MEMXOR", "\x1b[31mNOPE\r\n"},
    {"MemxorNumberAboveTheMaximum", "MEMXOR \"AAA,#70000\"", "MEMXOR", "\x1b[41mfigure is improper\r\n"},
    {"MemsftWithoutDirection", "MEMSFT \"AAA,#1\"", "MEMSFT", ""},
    {"MemsftEmptyDirection", "MEMSFT \"AAA,#1,\"", "MEMSFT", ""},
    {"MemsftOtherDirection", "MEMSFT \"AAA,#1,X\"", "MEMSFT", ""},
    {"NameStartingWithAControlByte", "SETM \"\x01" "AAA,#1\"", "SETM", ""},
    {"ValueNameStartingWithAControlByte", "MEMAND \"AAA,\x02\x03\x04\"", "MEMAND", ""},
    {"LookedUpNameStartingWithAControlByte", "MEMOR \"\x05QQ,#1\"", "MEMOR", ""},
};

// The last column is the text expected for the particular fault: the figure message for a bad
// number, the name for an undeclared memory or one of the wrong kind, and empty for a fault in the
// argument's form. Digits are limited as well as the value, so #000001 is refused although it is
// 1. In the control byte row before AAA the literal is split in two, because the compiler would
// otherwise read the letters A as part of the hexadecimal escape.
INSTANTIATE_TEST_SUITE_P(NumericMemories, MemoryErrors, ::testing::ValuesIn(kErrorCases), CaseName());

// A name whose first byte is a control byte never reaches outside the
// memories, even when declared that way and run without the check.
TEST_F(MemoryProgramTest, ControlByteNamesStayInsideTheMemories) {
  // This run declares the odd name but does not use it, and it succeeds. The failures below
  // therefore come from the use of the name, not from its declaration.
  ASSERT_TRUE(Execute({"MEM \"\x01QZ\"", "SETM \"AAA,#1\""}, LoadMode::kQuietUnchecked)) << messages;
  for (const char* line : {"SETM \"\x01QZ,#7\"", "ADDM \"AAA,\x01QZ\"", "MEMAND \"\x01QZ,#7\""}) {
    SCOPED_TRACE(line);
    // The declaration is repeated because each Execute is given a complete program of its own. In
    // this mode the refusal has to come while the command runs.
    EXPECT_FALSE(Execute({"MEM \"\x01QZ\"", line}, LoadMode::kQuietUnchecked));
    EXPECT_NE(messages.find("mistake is found in the command"), std::string::npos) << messages;
  }
}

}  // namespace
}  // namespace peliotre::testing
