// The script's messages on the screen: the loader's reading window and the
// command mistake.
#include <gtest/gtest.h>

#include "screen/video.h"
#include "script/interpreter.h"
#include "script/loader.h"
#include "support/test_platform.h"

namespace peliotre::testing {
namespace {

// Gives one 80-column screen row as text. A code below 0x20 turns into a space, so every cell
// keeps its place and a substr offset is a column number.
std::string Row(System& system, int row) {
  std::string text;
  for (int column = 0; column < 80; ++column) {
    uint8_t c = system.screen.cells.Read(row, column).character;
    text += c >= 0x20 ? static_cast<char>(c) : ' ';
  }
  return text;
}

// Filled from the clock hook during the load, because the window is gone again when
// LoadStartupProgram returns.
struct WindowProbe {
  TestSystem* sys;
  std::string rows[14];
  bool seen = false;
};

// While the refused load waits for its key, the window is on the screen.
void LookAtTheWindow(void* context) {
  auto* probe = static_cast<WindowProbe*>(context);
  if (probe->seen) return;
  probe->seen = true;
  for (int row = 0; row < 14; ++row) probe->rows[row] = Row(**probe->sys, row);
  // The key goes in only after the rows are copied: it ends the wait, and with it the window.
  probe->sys->host.keyboard.TypeText(" ");
}

TEST(ReadingWindow, MessagesStandIndentedInTheFramedWindowAndTheScreenComesBack) {
  TestSystem sys;
  sys.host.directory.Write("AUTOEXEC.PRG", "LABEL \"AAA\"\r\nFOO \"x\"\r\nEND \"0\"\r\n");
  std::string before = Row(*sys, 0);
  WindowProbe probe;
  probe.sys = &sys;
  sys.host.clock.SetOnAdvance(LookAtTheWindow, &probe);
  ASSERT_TRUE(LoadStartupProgram(*sys, "AUTOEXEC.PRG"));
  // The hook points at probe, which is destroyed before sys, so it must be taken off the clock
  // here.
  sys.host.clock.SetOnAdvance(nullptr, nullptr);
  ASSERT_TRUE(probe.seen);
  EXPECT_EQ(probe.rows[0].substr(0, 16), " Program reading");
  EXPECT_EQ(probe.rows[1].substr(0, 22), "      program is read ");
  std::string all;
  // Joined, because only the six-space indent of these messages is checked, not the row each one
  // lands in.
  for (const std::string& row : probe.rows) all += row + "\n";
  EXPECT_NE(all.find("      FOO"), std::string::npos) << all;
  EXPECT_NE(all.find("      Error exists in the program"), std::string::npos) << all;
  EXPECT_NE(all.find("      00001 FOO"), std::string::npos) << all;
  EXPECT_NE(all.find("      Please push the key to something"), std::string::npos) << all;
  EXPECT_EQ(Row(*sys, 0), before) << "the saved screen is back";
  EXPECT_FALSE(sys->options.program_running);
}

TEST(ReadingWindow, CommandMistakeStandsInRedReverseAtColumnFive) {
  TestSystem sys;
  sys.host.directory.Write("T.PRG", "LABEL \"AAA\"\r\nRETURN\r\nEND \"0\"\r\n");
  ASSERT_EQ(sys->slots.Open(0, "T.PRG", 0), 0);
  sys->script.loader.mode = LoadMode::kQuietChecked;
  ASSERT_EQ(LoadProgram(*sys), 0);
  // Column 30 is deliberate: the message keeps row 20 but has to start at column 5, whatever the
  // cursor's column.
  SetCursor(sys->screen, 20, 30);
  // One step for LABEL and one for RETURN, the command that stops the program.
  InterpreterStep(*sys);
  InterpreterStep(*sys);
  EXPECT_FALSE(sys->options.program_running);
  EXPECT_EQ(Row(*sys, 20).substr(5, 37), "RETURNmistake is found in the command");
  EXPECT_EQ(sys->screen.cells.Read(20, 5).attribute, 0x40) << "red reverse";
  EXPECT_EQ(Row(*sys, 21).substr(0, 10), " error!!  ");
}

}  // namespace
}  // namespace peliotre::testing
