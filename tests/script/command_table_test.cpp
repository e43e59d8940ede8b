/*
 * Pins the command list against tables written out by hand. One group checks codes and keywords in
 * both directions, including texts and codes that must find nothing. The other runs one
 * parameterised test per attribute column and compares every command with the set of keywords that
 * should have it, so both a missing and an extra attribute fail. A new command needs its keyword
 * at the end of the code table and in each attribute set that applies to it.
 */
#include "script/command_table.h"

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <set>
#include <string>

namespace peliotre::testing {
namespace {

// Each code as programs and their images store it, with its keyword: the
// place here is the code. A row of the command list that moves, goes or is
// misspelt fails this table.
const char* const kKeywordOfCode[] = {
    /*   0 */ "",
    /*   1 */ "SEND", "WAIT", "GOTO", "TIME", "IFM", "IFW", "LABEL", "DISP",
    /*   9 */ "MEM", "END", "SETM", "DISCNT", "RSSET", "ADDM", "SUBM", "WMEM",
    /*  17 */ "MOVWM", "PRINTWM", "SETINWM", "IFWM", "SENDWM", "LENWM", "PRINTM", "INRST",
    /*  25 */ "INPUTWM", "INPUTM", "BZ", "TIMEM", "SETTIME", "DISPTIME", "ADDTIME", "CMPTIME",
    /*  33 */ "IFINKEY", "INKEYRST", "IFINRS", "SUBTIME", "ADDWM", "FILTA", "GOSUB", "RETURN",
    /*  41 */ "FILDNST", "FILDNEND", "FILWRTWM", "CNVWN", "CNVNW", "FILTB", "KEYRSOFF", "KEYRSON",
    /*  49 */ "RESET", "UPLD", "RICSLBA", "CNVWW", "MOVFPB", "FILDNOFF", "CLS", "FILUPST",
    /*  57 */ "FILUPEND", "FILRDWM", "FILSC", "FILSCLB", "RICSLBB", "DSKFREE", "RUN", "INRSOFF",
    /*  65 */ "INRSON", "LOCATE", "TIMINKEY", "SADDLFON", "SADDLFOFF", "FILTC", "ADDLFON", "ADDLFOFF",
    /*  73 */ "LECBKON", "LECBKOFF", "WSTIME", "FILUPSTB", "FILRDWMB", "FILSCB", "FILUPENDB", "BINDN",
    /*  81 */ "WIND", "RSSTI", "WEEK", "EXE", "FILDNON", "DIVM", "MULM", "WAITW",
    /*  89 */ "BINUP", "FZCMP", "KNJBS", "FINDFF", "FINDNF", "BLSET", "HPMENU", "WINDDSP",
    /*  97 */ "COLOR", "KNJCHK", "MOVFP", "BLSEND", "FILTD", "RSINWM", "BCNVCW", "BCNVWC",
    /* 105 */ "WIFW", "WWAITW", "FILUPSTC", "FILRDWMC", "FILSCC", "FILUPENDC", "MOVFPC", "FILDEL",
    /* 113 */ "FILREN", "FILCOPY", "CLOSE", "FILTE", "WMBIN", "BINWM", "CNVWC", "CNVCW",
    /* 121 */ "SENDM", "MJMP", "DVWM", "RSSETB", "DISCNTB", "SENDB", "SENDWMB", "WAITB",
    /* 129 */ "IFWB", "SETINWMB", "INRSTB", "IFINRSB", "WAITWB", "WIFWB", "WWAITWB", "SENDMB",
    /* 137 */ "FILDNSTB", "FILDNENDB", "FILWRTWMB", "RSSTIB", "COMCHG", "REPEAT", "SRBAT", "SRBATB",
    /* 145 */ "SYSDATE", "SYSTIME", "STATUS", "SWITCH", "SWGOTO", "INTSET", "INTEND", "INTRET",
    /* 153 */ "PWSET", "OUTPT", "INPT", "MEMAND", "MEMOR", "MEMSFT", "BINWRTWM", "BINRDWM",
    /* 161 */ "MEMXOR", "BINCAN", "SWINI", "FILTF", "FILTG", "TESTWM", "SETINCR", "SENDBRK",
    /* 169 */ "INT",
};

// The lookup takes unsigned bytes, as program text is stored, while the tables here are plain
// string literals.
const uint8_t* Bytes(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

TEST(CommandTable, EveryCodeStandsForItsKeyword) {
  // The extra entry is the empty one at code 0, which makes index and code equal: 169 codes need
  // 170 entries. It is an ASSERT because the loop below would read past a shorter table.
  ASSERT_EQ(std::size(kKeywordOfCode), kCommandCodeCount + 1);
  for (unsigned code = 1; code <= kCommandCodeCount; ++code) {
    SCOPED_TRACE(kKeywordOfCode[code]);
    EXPECT_STREQ(KeywordOf(code), kKeywordOfCode[code]);
    // The reverse lookup also catches two rows that share a keyword, since one of them would come
    // back with the other's code.
    EXPECT_EQ(FindCommandCode(Bytes(kKeywordOfCode[code])), code);
    EXPECT_NE(kCommandTable[code].handler, nullptr);
  }
}

TEST(CommandTable, TextsThatNameNoCommandHaveNoCode) {
  // The lookup must match whole keywords in upper case. SEN is a cut-off SEND, SENDBX runs on
  // after SENDB, and SADDLFOFFX has ten letters where the longest keywords have nine.
  for (const char* text : {"", "SEN", "SENDBX", "send", "FILUPENDD", "SADDLFOFFX"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(FindCommandCode(Bytes(text)), 0);
  }
  // Codes on either side of the valid range give an empty string, not a null pointer, which
  // EXPECT_STREQ would tell apart.
  EXPECT_STREQ(KeywordOf(0), "");
  EXPECT_STREQ(KeywordOf(kCommandCodeCount + 1), "");
}

// The commands whose column holds something other than its first value;
// every other command must hold the first value.
struct AttributeCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits only.
  const char* name;
  std::set<std::string> keywords;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  bool (*holds)(const CommandEntry& entry);
};

// GoogleTest prints the parameter with this; without it a failure would show the raw bytes of the
// struct.
std::ostream& operator<<(std::ostream& out, const AttributeCase& c) { return out << c.name; }

class CommandAttributes : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(CommandAttributes, BelongToExactlyTheirCommands) {
  const AttributeCase& c = GetParam();
  for (unsigned code = 1; code <= kCommandCodeCount; ++code) {
    const char* keyword = KeywordOf(code);
    // Comparing the two truth values checks both directions: SENDB without its port fails, and so
    // does SEND with it.
    EXPECT_EQ(c.holds(CommandOf(code)), c.keywords.count(keyword) == 1) << keyword;
  }
  EXPECT_FALSE(c.holds(CommandOf(0))) << "a code that names no command has no attribute";
}

// A final B in a keyword does not decide the port: FILDNSTB and FILWRTWMB are not in the first
// set. The last five cases read the same field, which holds one value per command, so a keyword
// may stand in only one of them.
const AttributeCase kAttributeCases[] = {
    {"WorksOnComTwo",
     {"SENDB", "SENDWMB", "SENDMB", "WAITB", "WAITWB", "WWAITWB", "IFWB", "WIFWB", "SETINWMB", "INRSTB", "IFINRSB",
      "RSSETB", "RSSTIB", "DISCNTB", "SRBATB"},
     [](const CommandEntry& e) { return e.port == kCom2; }},
    {"MatchesWithWildcards",
     {"WWAITW", "WWAITWB", "WIFW", "WIFWB"},
     [](const CommandEntry& e) { return e.match == MatchMode::kWildcard; }},
    {"ReadsUploadFileB",
     {"FILUPSTB", "FILUPENDB", "FILRDWMB", "FILSCB", "MOVFPB"},
     [](const CommandEntry& e) { return e.upload == UploadFile::kB; }},
    {"ReadsUploadFileC",
     {"FILUPSTC", "FILUPENDC", "FILRDWMC", "FILSCC", "MOVFPC"},
     [](const CommandEntry& e) { return e.upload == UploadFile::kC; }},
    {"EndsASendStringAtAnApostrophe",
     {"FILTF", "TESTWM"},
     [](const CommandEntry& e) { return e.ends == TextEnd::kApostrophe; }},
    {"NeedsAnApostropheToEndASendString",
     {"MOVWM", "IFWM", "FILTC", "FILTE", "DVWM"},
     [](const CommandEntry& e) { return e.ends == TextEnd::kApostropheNeeded; }},
    {"EndsASendStringAtAComma",
     {"SRBAT", "SRBATB"},
     [](const CommandEntry& e) { return e.ends == TextEnd::kComma; }},
    {"EndsANameAtASemicolon",
     {"PRINTWM", "PRINTM", "DISPTIME", "FILWRTWM", "RESET", "FILWRTWMB"},
     [](const CommandEntry& e) { return e.ends == TextEnd::kSemicolon; }},
    {"EndsANameOrANumberAtASemicolon",
     {"LOCATE"},
     [](const CommandEntry& e) { return e.ends == TextEnd::kSemicolonAlways; }},
};

// Names each test after its case instead of its index, so a failure tells which column is wrong.
INSTANTIATE_TEST_SUITE_P(CommandList, CommandAttributes, ::testing::ValuesIn(kAttributeCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace peliotre::testing
