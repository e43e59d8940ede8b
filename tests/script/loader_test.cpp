/*
 * Feeds program files and sources built in memory to the loader and checks the result code, the
 * messages and the stored program. Loading has two stages: reading turns each line into a record,
 * and the check pass then finds faults such as repeated names and resolves jumps. The load mode
 * decides whether the check runs, what is shown and whether a refusal waits for a key. A file
 * whose first byte is 2 takes another path as a ready image, which is validated but not checked
 * again.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "script/command_table.h"
#include "script_fixture.h"

namespace peliotre::testing {
namespace {

std::string ReadFixture(const std::string& name) {
  // Binary mode keeps CR LF pairs and a Ctrl-Z byte as they are, and these tests depend on both. A
  // fixture that cannot be opened gives an empty string and no error.
  std::ifstream in(FixturePath(name), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

class LoaderTest : public ScriptTest {
 protected:
  uint8_t LoadFixture(const std::string& name, LoadMode mode = LoadMode::kNormal) {
    return LoadFile(name, ReadFixture(name), mode);
  }
};

struct RefusedCase {
  const char* fixture;
  const char* expected;  // part of the messages
};

TEST_F(LoaderTest, RefusedProgramsShowTheirReportAndWaitForAKey) {
  const RefusedCase cases[] = {
      {"LF_ONLY.PRG", "\x1b[31mError exists in the program\r\n00000 \r\n\x1b[36m254 There is a line of byte or more\r\n"},
      {"END_NO_ARG.PRG", "\r\n\x1b[31mEND\r\n\x1b[m\x1b[31mError exists in the program\r\n00002 END\r\n"},
      {"END_ONLY.PRG", "\x1b[31mAn effective command doesn't exist\r\n"},
      {"NO_FINAL_CR.PRG", "\x1b[31mno END command\r\n"},
      {"DUP_LABEL.PRG", "LOOP\r\n00000\r\n\x1b[32mProgram reading completion\r\n\x1b[31mError exists in the program\r\n"},
      {"UNKNOWN.PRG", "\r\n\x1b[31mFOO\r\n\x1b[m\x1b[31mError exists in the program\r\n00001 FOO\r\n"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    EXPECT_EQ(LoadFixture(c.fixture), 1);
    EXPECT_NE(messages.find(c.expected), std::string::npos) << messages;
    EXPECT_NE(messages.find("\x1b[33mPlease push the key to something"), std::string::npos);
    EXPECT_EQ(sys.host.keyboard.Remaining(), 0u) << "the key wait took the key";
    EXPECT_FALSE(running());
    EXPECT_FALSE(sys->slots.IsOpen(slot::kReader));
  }
}

TEST_F(LoaderTest, QuietCheckedModeShowsErrorsOnlyAndDoesNotWait) {
  EXPECT_EQ(LoadFixture("UNKNOWN.PRG", LoadMode::kQuietChecked), 1);
  EXPECT_NE(messages.find("FOO"), std::string::npos);
  EXPECT_EQ(messages.find("Please push"), std::string::npos);
  EXPECT_EQ(sys.host.keyboard.Remaining(), 1u);
  // A mode holds for one load only; after it, even a refused one, the loader is back to normal.
  EXPECT_EQ(script().loader.mode, LoadMode::kNormal);
}

TEST_F(LoaderTest, QuietUncheckedModeShowsNothingAtAll) {
  EXPECT_EQ(LoadFixture("UNKNOWN.PRG", LoadMode::kQuietUnchecked), 1);
  EXPECT_EQ(messages, "");
  // The repeated label is found only by the check pass, which this mode leaves out, so the program
  // loads. An unknown keyword already fails while reading and is refused in this mode too.
  EXPECT_EQ(LoadFixture("DUP_LABEL.PRG", LoadMode::kQuietUnchecked), 0) << "no check pass";
}

TEST_F(LoaderTest, LineNumbersCaseAndArgumentlessCommands) {
  ASSERT_EQ(LoadFixture("NUMBERED.PRG"), 0) << messages;
  EXPECT_TRUE(running());
  ASSERT_EQ(script().program.command_count, 5);
  EXPECT_EQ(CodeOf(0), command::SEND);
  EXPECT_EQ(Argument(0), "ATZ");
  EXPECT_EQ(CodeOf(1), command::SEND);
  EXPECT_EQ(Argument(1), "AtZ");
  // CLS alone and CLS with a text give the same one-byte record.
  const ProgramStore& program = script().program;
  // The difference between two neighbouring entries of the line table is the length of a record.
  // One byte means that just the command code is stored, without argument or end byte.
  EXPECT_EQ(program.line_table[3] - program.line_table[2], 1);
  EXPECT_EQ(program.line_table[4] - program.line_table[3], 1);
  EXPECT_EQ(CodeOf(4), command::END);
  EXPECT_EQ(Argument(4), "1");
  EXPECT_NE(messages.find("\x1b[36mprogram is read\r\n"), std::string::npos);
  EXPECT_NE(messages.find("\x1b[32mno error\x1b[33m\r\n\x1b[32mProgram reading completion\r\n00015\r\n00005\r\n"),
            std::string::npos)
      << messages;
}

TEST_F(LoaderTest, CtrlZEndsTheFile) {
  EXPECT_EQ(LoadFixture("CTRL_Z.PRG"), 0) << messages;
  EXPECT_EQ(script().program.command_count, 2);
}

TEST_F(LoaderTest, LabelAndMemoryMayShareAName) {
  EXPECT_EQ(LoadFixture("SHARED_NAME.PRG"), 0) << messages;
  // The byte after the command code holds the declaration's number in place of its name, and the
  // numbering starts at 1.
  EXPECT_EQ(script().program.text[script().program.line_table[0] + 1], 1) << "MEM declaration number";
}

// The first byte alone selects the image path, whatever the file's name. A refusal there is a file
// error and not a program error, hence the other message and no key wait.
TEST_F(LoaderTest, AFileStartingWithByteTwoIsAnImage) {
  EXPECT_EQ(LoadFixture("BYTE_TWO.PRG"), 1);
  EXPECT_NE(messages.find("\r\n\x1b[41m Error in operation of file\r\n"), std::string::npos);
  EXPECT_EQ(messages.find("Please push"), std::string::npos) << "no key wait after a file error";
}

// The reader ends a line at the CR, so the LF counts as the first byte of the next line. 254
// characters then make 255 bytes and pass, 255 make 256 and fail. Comment lines are measured too,
// although they store nothing.
TEST_F(LoaderTest, LineLengthLimitCountsTheLeftoverLineFeed) {
  // After a CR LF line end, 254 characters fit and 255 do not.
  std::string comment254 = ";" + std::string(253, 'x');
  std::string comment255 = ";" + std::string(254, 'x');
  EXPECT_EQ(Load(Program({"LABEL \"AAA\"", "END \"0\"", comment254})), 0) << messages;
  EXPECT_EQ(Load(Program({"LABEL \"AAA\"", "END \"0\"", comment255})), 1);
  EXPECT_NE(messages.find("254 There is a line of byte or more"), std::string::npos);
}

TEST_F(LoaderTest, StoreLimits) {
  std::string lines;
  for (int i = 0; i < 5630; ++i) lines += "CLS\r\n";
  EXPECT_EQ(Load(lines + "END \"0\"\r\n"), 0) << "5,631 lines fit";
  EXPECT_EQ(Load(lines + "CLS\r\nEND \"0\"\r\n"), 1);
  EXPECT_NE(messages.find("Error exists in the program\r\n05632 END\r\n"), std::string::npos) << messages;
  std::string text;
  // Each record takes 242 bytes: the 212th no longer fits.
  for (int i = 0; i < 215; ++i) text += "SEND \"" + std::string(240, 'x') + "\"\r\n";
  EXPECT_EQ(Load(text + "END \"0\"\r\n"), 1) << "more than 51,200 bytes of records";
  EXPECT_NE(messages.find("Error exists in the program\r\n00212 SEND\r\n"), std::string::npos) << messages;
}

TEST_F(LoaderTest, DeclarationLimits) {
  std::string source;
  // Each name is different, so the 193rd line can only fail for the number of declarations.
  // Reports from reading count lines from one and name it 00193.
  for (int i = 1; i <= 192; ++i) source += "MEM \"M" + std::to_string(i) + "\"\r\n";
  EXPECT_EQ(Load(source + "END \"0\"\r\n"), 0) << messages;
  EXPECT_EQ(Load(source + "MEM \"M193\"\r\nEND \"0\"\r\n"), 1);
  EXPECT_NE(messages.find("\x1b[31mError exists in the program\r\n00193 MEM\r\n"), std::string::npos) << messages;
}

// Names are compared up to the comma, with case, and within one kind of declaration. "AAA,one" and
// "AAA,two" are therefore the same name, while a MEM, a WMEM and a TIMEM may all be called AAA.
TEST_F(LoaderTest, NameChecks) {
  struct Case {
    const char* lines;
    uint8_t result;
  } cases[] = {
      {"LABEL \"\"\r\n", 1},                          // empty name
      {"LABEL \"ABCDEFGHIJKLMNOPQRS\"\r\n", 0},      // 19 characters
      {"LABEL \"ABCDEFGHIJKLMNOPQRST\"\r\n", 1},     // 20 characters
      {"MEM \"AAA,one\"\r\nMEM \"AAA,two\"\r\n", 1},  // the comment is not part of the name
      {"MEM \"AAA\"\r\nWMEM \"AAA\"\r\nTIMEM \"AAA\"\r\n", 0},
      {"LABEL \"aaa\"\r\nLABEL \"AAA\"\r\n", 0},      // case-sensitive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(Load(std::string(c.lines) + "END \"0\"\r\n"), c.result) << messages;
  }
}

// The check shows at most 19 characters of a name and counts lines from zero, unlike the reports
// from reading. For the repeated LOOP it gives 00000, the first of the two lines. In the second
// row the CLS has index 0, so the long label is 00001.
TEST_F(LoaderTest, RefusedNamesAreShownAsFarAsTheCheckHoldsThem) {
  struct Case {
    const char* lines;
    const char* shown;  // the name line and the failing line's index
  } cases[] = {
      {"LABEL \"LOOP\"\r\nLABEL \"LOOP\"\r\n", "\r\nLOOP\r\n00000\r\n"},
      {"CLS\r\nLABEL \"ABCDEFGHIJKLMNOPQRSTUVWX\"\r\n", "\r\nABCDEFGHIJKLMNOPQRS\r\n00001\r\n"},
      {"MEM \"ABCDEFGHIJKLMNOPQRST,too long\"\r\n", "\r\nABCDEFGHIJKLMNOPQRS\r\n00000\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(Load(std::string(c.lines) + "END \"0\"\r\n"), 1);
    EXPECT_NE(messages.find(c.shown), std::string::npos) << messages;
  }
}

// Both ; and ' start a comment, blank lines and leading blanks are skipped, and text behind the
// closing quote is ignored. The blank between keyword and quote may be left out.
TEST_F(LoaderTest, SyntaxOfTheTextForm) {
  struct Case {
    const char* source;
    uint8_t result;
  } cases[] = {
      {"; comment\r\n' comment\r\n\r\n  \tLABEL \"AAA\"\r\nEND \"0\"\r\n", 0},
      {"LABEL \"AAA\" trailing \"text\"\r\nEND \"0\" x\r\n", 0},
      {"LABEL\"AAA\"\r\nEND\"0\"\r\n", 0},
      {"#LABEL \"AAA\"\r\nEND \"0\"\r\n", 1},    // invalid character before the keyword
      {"LABEL2 \"AAA\"\r\nEND \"0\"\r\n", 1},    // digit in the keyword
      {"LABE[ \"AAA\"\r\nEND \"0\"\r\n", 1},     // folds to a byte no keyword has
      {"LABEL \"AAA\r\nEND \"0\"\r\n", 1},       // no closing quote
      {"", 1},                                   // empty file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(Load(c.source), c.result) << messages;
  }
}

TEST_F(LoaderTest, EveryKeywordOfTheTableLoads) {
  std::string source;
  // Codes start at 1, so line index code - 1 must hold that code. The unchecked mode is needed
  // because one placeholder name cannot be a valid argument for every command.
  for (unsigned code = 1; code <= kCommandCodeCount; ++code) {
    const char* keyword = kCommandTable[code].keyword;
    std::string name = "N" + std::to_string(code);
    // Declarations need unique names; END needs its digit.
    const char* argument = code == command::END ? "0" : name.c_str();
    source += std::string(keyword) + " \"" + argument + "\"\r\n";
  }
  EXPECT_EQ(Load(source, LoadMode::kQuietUnchecked), 0) << messages;
  EXPECT_EQ(script().program.command_count, kCommandCodeCount);
  for (unsigned code = 1; code <= kCommandCodeCount; ++code) EXPECT_EQ(CodeOf(code - 1), code);
}

TEST_F(LoaderTest, ImageRoundTrip) {
  std::string source = Program({"MEM \"COUNT\"", "LABEL \"TOP\"", "SWITCH \"01,COUNT\"", "GOTO \"TOP\"", "END \"0\""});
  ASSERT_EQ(Load(source), 0) << messages;
  // This is a full copy, taken before the store is wiped below. Without the wipe the comparison
  // could succeed on data left from the first load.
  ProgramStore before = script().program;
  ASSERT_EQ(WriteProgramImage(system(), "TEST.IMG"), 0);
  std::string image = sys.host.directory.Read("TEST.IMG");
  ASSERT_EQ(image.size(), kImageSize);
  EXPECT_EQ(image[0], 2);
  StopProgram(system());
  script().program = ProgramStore{};
  ASSERT_EQ(LoadFile("IMAGE.PRG", image), 0) << messages;
  EXPECT_EQ(messages.find("no error"), std::string::npos) << "an image is not checked again";
  EXPECT_EQ(script().program.command_count, before.command_count);
  EXPECT_EQ(0, std::memcmp(script().program.text, before.text, kProgramTextSize));
  EXPECT_EQ(0, std::memcmp(script().program.line_table, before.line_table, sizeof before.line_table));
  // The GOTO was resolved by the check pass and runs from the image.
  Run(20);
  EXPECT_TRUE(running());
}

// Every damage changes a valid image in one place, so the refusal can be traced to that place. The
// short image at the end still begins with byte 2 and is therefore refused as an image and not
// read as text.
TEST_F(LoaderTest, DamagedImagesAreRefusedWithTheFileError) {
  ASSERT_EQ(Load(Program({"LABEL \"TOP\"", "GOTO \"TOP\"", "END \"0\""})), 0);
  ASSERT_EQ(WriteProgramImage(system(), "GOOD.IMG"), 0);
  const std::string good = sys.host.directory.Read("GOOD.IMG");
  // An image is the mark byte, the program text, the line table with two bytes per entry, and then
  // the command count. Text offset 0 is therefore image offset 1.
  const unsigned table = 1 + kProgramTextSize;
  const unsigned count = table + 2 * kLineTableSize;
  // LABEL "TOP" takes 5 bytes, so the GOTO's argument is at text offset 6.
  ASSERT_EQ(script().program.line_table[1], 5);
  // The record of the label is one code byte, three letters and an end byte. The GOTO's code
  // follows at text offset 5 and its jump at 6; the extra 1 is the mark byte.
  const unsigned jump = 1 + 6;
  struct Damage {
    const char* what;
    unsigned offset;
    std::string bytes;
  } damages[] = {
      {"count above 5631", count, std::string("\x00\x16", 2)},
      {"offset outside the text", table + 2, std::string("\x00\xc8", 2)},
      {"code 0", 1, std::string("\x00", 1)},
      {"code past the last command", 1, std::string(1, static_cast<char>(kCommandCodeCount + 1))},
      {"jump past the end", jump, std::string("\x01\x05\x00", 3)},
      {"jump before the start", jump, std::string("\x02\x05\x00", 3)},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    std::string image = good;
    // As many bytes are replaced as are inserted, so the size stays right and cannot be the reason
    // for the refusal.
    image.replace(damage.offset, damage.bytes.size(), damage.bytes);
    EXPECT_EQ(LoadFile("BAD.PRG", image), 1);
    EXPECT_NE(messages.find(" Error in operation of file"), std::string::npos);
    EXPECT_FALSE(running());
  }
  // An argument that never ends inside the text.
  std::string image = good;
  for (unsigned i = 1 + 5; i < 1 + kProgramTextSize; ++i) image[i] = 'x';
  EXPECT_EQ(LoadFile("BAD.PRG", image), 1);
  // A short image.
  EXPECT_EQ(LoadFile("BAD.PRG", good.substr(0, 1000)), 1);
}

}  // namespace
}  // namespace peliotre::testing
