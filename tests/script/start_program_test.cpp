/*
 * Types keys ahead into the test keyboard, calls CommandStartProgram and checks what its name
 * prompt led to. SetUp stores NEXT.PRG, whose GOTO jumps back to its own LABEL, so a started
 * program is still running when the test looks. A name that is not found must leave nothing
 * running and the reader slot closed.
 */
#include <gtest/gtest.h>

#include "core/menu_commands.h"
#include "script_fixture.h"

namespace peliotre::testing {
namespace {

class StartProgramTest : public ScriptTest {
 protected:
  void SetUp() override {
    sys->script.sink = MessageSink{};  // the prompt and window draw on the screen
    sys.host.directory.Write("NEXT.PRG", Program({"LABEL \"WAIT\"", "GOTO \"WAIT\"", "END \"0\""}));
  }
};

TEST_F(StartProgramTest, TypedNameGetsTheExtensionAndStarts) {
  // Home clears the default name "*" first.
  sys.host.keyboard.TypeText("\x1aNEXT\r");
  CommandStartProgram(system());
  EXPECT_TRUE(running());
  EXPECT_STREQ(script().loader.program_file_name, "NEXT.PRG");
  EXPECT_EQ(script().program.command_count, 3);
}

TEST_F(StartProgramTest, NameChosenFromTheListIsTakenAsItIs) {
  // The first Enter submits the pattern N*, the second takes the entry offered for it.
  sys.host.keyboard.TypeText("\x1aN*\r\r");
  CommandStartProgram(system());
  EXPECT_TRUE(running());
  EXPECT_STREQ(script().loader.program_file_name, "NEXT.PRG");
}

TEST_F(StartProgramTest, AMissingFileIsReported) {
  sys.host.keyboard.TypeText("\x1aNONE\r");
  CommandStartProgram(system());
  EXPECT_FALSE(running());
  EXPECT_FALSE(sys->slots.IsOpen(slot::kReader));
}

}  // namespace
}  // namespace peliotre::testing
