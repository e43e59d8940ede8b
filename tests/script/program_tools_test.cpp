/*
 * Runs the check and compile tools on program files in the test directory and compares their
 * result codes and exact texts. Stdout carries the loader's messages as plain text, and stderr
 * explains a fault with its file and source line. A check neither starts the program nor waits for
 * a key. A compile writes an image only for a program that passes the check, and an earlier image
 * is replaced only by a complete new one.
 */
#include "script/program_tools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "script_fixture.h"

namespace peliotre::testing {
namespace {

class ToolsTest : public ScriptTest {
 protected:
  // Captures stdout for this one call, so output never mixes two checks. Tests of stderr put their
  // own capture around it, which works because the two streams are captured separately.
  int Check(const char* name) {
    ::testing::internal::CaptureStdout();
    int code = CheckProgramFile(system(), name);
    output = ::testing::internal::GetCapturedStdout();
    return code;
  }
  std::string output;
};

TEST_F(ToolsTest, CheckReportsAsPlainTextWithoutStartingOrWaiting) {
  sys.host.directory.Write("GOOD.PRG", Program({"LABEL \"TOP\"", "GOTO \"TOP\"", "END \"0\""}));
  EXPECT_EQ(Check("GOOD"), 0);
  // A record takes its code byte, its argument and a 0 byte: 5 for LABEL, 5 for GOTO and 3 for END
  // make the 13, and 3 is the number of commands.
  EXPECT_EQ(output, "no error\nProgram reading completion\n00013\n00003\n");
  EXPECT_FALSE(running());

  sys.host.directory.Write("BAD.PRG", Program({"LABEL \"TOP\"", "GOTO \"ELSEWHERE\"", "END \"0\""}));
  // Typed in advance so that a key wait would use it up; it must still be there afterwards.
  sys.host.keyboard.TypeText("k");
  EXPECT_EQ(Check("BAD"), 1);
  EXPECT_EQ(output,
            "\nELSEWHERE\nGOTOmistake is found in the command\n00001\nProgram reading completion\n"
            "Error exists in the program\n");
  EXPECT_EQ(sys.host.keyboard.Remaining(), 1u) << "no key wait";

}

// Names as PROGRAM words are taken; unreadable files named with the reason
// on stderr; Linux line ends get a hint.
TEST_F(ToolsTest, CheckNamesAndUnreadableFiles) {
  sys.host.directory.Write("GOOD.PRG", Program({"LABEL \"TOP\"", "GOTO \"TOP\"", "END \"0\""}));
  // Opening a FIFO for reading normally blocks until a writer comes, so a tool that did not refuse
  // it would hang this test.
  mkfifo(sys.host.directory.File("FIFO.PRG").c_str(), 0600);
  sys.host.directory.Write("UNIX.PRG", "LABEL \"TOP\"\nEND \"0\"\n");
  struct Case {
    const char* name;
    int code;
    const char* error;
  };
  // A name loses its spaces, is put in capitals and gets .PRG if it has no extension, so "GO
  // OD.prg" opens GOOD.PRG.
  const Case cases[] = {
      {"GOOD.PRG", 0, ""},
      {"GO OD.prg", 0, ""},
      {"MISSING", 1, "peliotre: MISSING.PRG: No such file or directory\n"},
      {"FIFO", 1, "peliotre: FIFO.PRG: not a regular file\n"},
      {"UNIX", 1,
       "peliotre: UNIX.PRG has no CR line ends: program files need CR LF line ends (examples/LOOP.PRG is the "
       "template)\n"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Check(c.name), c.code) << c.name;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.error) << c.name;
  }
}

// Each fault the check finds is explained on stderr: the file, the source
// line (comments and blank lines counted) and its text, and what is wrong.
TEST_F(ToolsTest, CheckGivesTheReasonOfEachFault) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    const char* error;
  };
  const Case cases[] = {
      {"memory_name_of_two_characters", {"MEM \"AB\"", "; the count", "", "SETM \"AB,#5\"", "END \"0\""},
       "peliotre: P.PRG:4: the name \"AB\" is shorter than 3 characters\n  4 | SETM \"AB,#5\"\n"},
      {"undeclared_label", {"GOTO \"ELSEWHERE\"", "END \"0\""},
       "peliotre: P.PRG:1: no LABEL declares the name \"ELSEWHERE\"\n  1 | GOTO \"ELSEWHERE\"\n"},
      {"number_too_big", {"MEM \"ABC\"", "SETM \"ABC,#99999\"", "END \"0\""},
       "peliotre: P.PRG:2: a number above 65535\n  2 | SETM \"ABC,#99999\"\n"},
      {"unknown_command", {"LABEL \"TOP\"", "BOGUS \"x\"", "END \"0\""},
       "peliotre: P.PRG:2: BOGUS is no command\n  2 | BOGUS \"x\"\n"},
      {"missing_quote", {"LABEL \"TOP\"", "GOTO \"TOP", "END \"0\""},
       "peliotre: P.PRG:2: the argument needs its two quotes: GOTO \"...\"\n  2 | GOTO \"TOP\n"},
      {"duplicate_label", {"LABEL \"TOP\"", "LABEL \"TOP\"", "END \"0\""},
       "peliotre: P.PRG:1: the LABEL name \"TOP\" is declared more than once\n  1 | LABEL \"TOP\"\n"},
      {"no_end", {"LABEL \"TOP\"", "GOTO \"TOP\""}, "peliotre: P.PRG: the program has no END command\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    // The files need CR LF line ends; with LF alone each case would fail for that reason instead
    // of its own.
    for (const std::string& line : c.lines) text += line + "\r\n";
    sys.host.directory.Write("P.PRG", text);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Check("P"), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.error);
  }
}

TEST_F(ToolsTest, CompileWritesTheImageOfTheCheckedProgram) {
  sys.host.directory.Write("LOOP.PRG", Program({"LABEL \"TOP\"", "GOTO \"TOP\"", "END \"0\""}));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(CompileProgramFile(system(), "LOOP"), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  std::string image = sys.host.directory.Read("LOOP.IMG");
  ASSERT_EQ(image.size(), kImageSize);
  EXPECT_EQ(image[0], 2);
  // The image runs as a program file.
  ASSERT_EQ(LoadFile("IMAGE.PRG", image), 0) << messages;
  // The program loops for ever, so it must still be running after a limited run; a command error
  // in the image would have stopped it.
  Run(10);
  EXPECT_TRUE(running());

  sys.host.directory.Write("BAD.PRG", "NOPE \"x\"\r\n");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(CompileProgramFile(system(), "BAD"), 1);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("NOPE"), std::string::npos);
  // An empty result stands for no image: the refused program must not leave one behind.
  EXPECT_FALSE(sys.host.directory.Read("BAD.IMG").size() > 0);
}

// An image that cannot be written whole leaves the earlier one as it was.
TEST_F(ToolsTest, CompileThatCannotWriteKeepsTheEarlierImage) {
  sys.host.directory.Write("LOOP.PRG", Program({"LABEL \"TOP\"", "GOTO \"TOP\"", "END \"0\""}));
  sys.host.directory.Write("LOOP.IMG", "earlier image");
  // Opening a directory for writing fails even for root, whom file permissions would not stop.
  ASSERT_EQ(mkdir(sys.host.directory.File("LOOP.IMG.partial").c_str(), 0700), 0);  // blocks the partial file
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(CompileProgramFile(system(), "LOOP"), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "peliotre: cannot write LOOP.IMG: Is a directory\n");
  // Untouched, because the new image goes to the partial file first and that step already failed.
  EXPECT_EQ(sys.host.directory.Read("LOOP.IMG"), "earlier image");
}

}  // namespace
}  // namespace peliotre::testing
