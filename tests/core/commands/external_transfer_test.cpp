// The external transfer programs: what the program writes goes out on COM1,
// what COM1 received reaches its stdin, its stderr and exit status are
// shown, and afterwards the line is terminal mode's again.
#include <gtest/gtest.h>

#include <string>

#include "core/command_dispatch.h"
#include "core/system.h"
#include "serial/serial_fixture.h"
#include "serial/terminal_mode.h"

namespace peliotre {
namespace {

struct Run {
  testing::SerialFixture* f = nullptr;
  bool answered = false;
  std::string window;  // the screen when the exit status was shown
};

std::string ScreenText(System& system) {
  std::string text;
  for (int row = 0; row < kScreenRows; ++row)
    for (int column = 0; column < kScreenColumns; ++column)
      text += static_cast<char>(system.screen.cells.Read(row, column).character);
  return text;
}

// The key that closes the window, typed once the exit status is shown.
void AnswerWhenDone(void* context) {
  Run& run = *static_cast<Run*>(context);
  if (run.answered || ScreenText(run.f->system()).find("exit status") == std::string::npos) return;
  run.answered = true;
  run.window = ScreenText(run.f->system());
  run.f->sys.host.keyboard.Type(0x0D);
}

// The window as it stood at the end; *after* the screen once it closed.
std::string RunReceiveCommand(testing::SerialFixture& f, const char* command, const std::string& received,
                              std::string* after = nullptr) {
  System& system = f.system();
  std::snprintf(system.options.receive_command, sizeof system.options.receive_command, "%s", command);
  f.line(0).Feed(reinterpret_cast<const uint8_t*>(received.data()), received.size());
  f.Pump(0);
  Run run;
  run.f = &f;
  f.sys.host.clock.SetOnAdvance(AnswerWhenDone, &run);
  f.sys.host.keyboard.Type(0x1C);
  f.sys.host.keyboard.Type('X');
  f.sys.host.keyboard.ReadKey();
  RunCommandDispatch(system);
  f.sys.host.clock.SetOnAdvance(nullptr, nullptr);
  if (after) *after = ScreenText(system);
  return run.window;
}

TEST(ExternalTransfer, RelaysTheLineAndShowsStderrAndStatus) {
  testing::SerialFixture f;
  // The program echoes four bytes of its stdin to the line, then says so.
  std::string after;
  std::string screen =
      RunReceiveCommand(f, "head -c 4; printf ' and more'; echo 'progress note' >&2; exit 3", "ZRQI", &after);
  EXPECT_EQ(f.Sent(0), "ZRQI and more");
  EXPECT_NE(screen.find("progress note"), std::string::npos);
  EXPECT_NE(screen.find("exit status 3"), std::string::npos);
  // The window is gone and COM1's next bytes are shown again.
  EXPECT_EQ(after.find("exit status"), std::string::npos);
  f.line(0).Feed("back");
  f.Pump(0);
  while (ProcessReceive(f.system(), 0)) {
  }
  EXPECT_NE(ScreenText(f.system()).find("back"), std::string::npos);
}

TEST(ExternalTransfer, AMissingProgramShowsItsStatus) {
  testing::SerialFixture f;
  std::string screen = RunReceiveCommand(f, "no-such-transfer-program-here", "");
  EXPECT_NE(screen.find("exit status 127"), std::string::npos);
  EXPECT_NE(screen.find("not found"), std::string::npos);
  EXPECT_EQ(f.Sent(0), "");
}

}  // namespace
}  // namespace peliotre
