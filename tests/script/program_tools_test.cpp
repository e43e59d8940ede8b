#include "script/program_tools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "script_fixture.h"

namespace peliotre::testing {
namespace {

class ToolsTest : public ScriptTest {
 protected:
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
  EXPECT_EQ(output, "no error\nProgram reading completion\n00013\n00003\n");
  EXPECT_FALSE(running());

  sys.host.directory.Write("BAD.PRG", Program({"LABEL \"TOP\"", "GOTO \"ELSEWHERE\"", "END \"0\""}));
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
  mkfifo(sys.host.directory.File("FIFO.PRG").c_str(), 0600);
  sys.host.directory.Write("UNIX.PRG", "LABEL \"TOP\"\nEND \"0\"\n");
  struct Case {
    const char* name;
    int code;
    const char* error;
  };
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
  Run(10);
  EXPECT_TRUE(running());

  sys.host.directory.Write("BAD.PRG", "NOPE \"x\"\r\n");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(CompileProgramFile(system(), "BAD"), 1);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("NOPE"), std::string::npos);
  EXPECT_FALSE(sys.host.directory.Read("BAD.IMG").size() > 0);
}

// An image that cannot be written whole leaves the earlier one as it was.
TEST_F(ToolsTest, CompileThatCannotWriteKeepsTheEarlierImage) {
  sys.host.directory.Write("LOOP.PRG", Program({"LABEL \"TOP\"", "GOTO \"TOP\"", "END \"0\""}));
  sys.host.directory.Write("LOOP.IMG", "earlier image");
  ASSERT_EQ(mkdir(sys.host.directory.File("LOOP.IMG.partial").c_str(), 0700), 0);  // blocks the partial file
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(CompileProgramFile(system(), "LOOP"), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "peliotre: cannot write LOOP.IMG: Is a directory\n");
  EXPECT_EQ(sys.host.directory.Read("LOOP.IMG"), "earlier image");
}

}  // namespace
}  // namespace peliotre::testing
