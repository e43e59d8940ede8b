/*
 * Runs the check and compile tools on small programs in the test directory and compares return
 * code, standard output and files. Check wraps one tool call in one stdout capture and keeps the
 * text in output, so each expectation sees that call's report alone. A program that passes gives
 * 0, a faulty or missing one gives 1.
 */
#include "script/program_tools.h"

#include <gtest/gtest.h>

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
  // A probe: a tool that waited for a key would consume this one, and Remaining() below would be 0
  // instead of 1.
  sys.host.keyboard.TypeText("k");
  EXPECT_EQ(Check("BAD"), 1);
  EXPECT_EQ(output,
            "\nELSEWHERE\nGOTOmistake is found in the command\n00001\nProgram reading completion\n"
            "Error exists in the program\n");
  EXPECT_EQ(sys.host.keyboard.Remaining(), 1u) << "no key wait";

  EXPECT_EQ(Check("MISSING"), 1);
  EXPECT_EQ(output, "\n Error in operation of file\n");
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
  // The program loops, so Run stops at its limit of ten steps.
  Run(10);
  EXPECT_TRUE(running());

  sys.host.directory.Write("BAD.PRG", "NOPE \"x\"\r\n");
  ::testing::internal::CaptureStdout();
  // A failed compile prints the check's report, naming the unknown command, and leaves no image
  // content behind.
  EXPECT_EQ(CompileProgramFile(system(), "BAD"), 1);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("NOPE"), std::string::npos);
  EXPECT_FALSE(sys.host.directory.Read("BAD.IMG").size() > 0);
}

}  // namespace
}  // namespace peliotre::testing
