#include "core/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "core/command_dispatch.h"
#include "screen/video.h"
#include "serial/log_capture.h"
#include "serial/uart.h"
#include "support/test_platform.h"

namespace peliotre {
namespace {

std::string RowText(const System& system, int row, int from, int length) {
  std::string text;
  for (int column = from; column < from + length; ++column)
    text += static_cast<char>(system.screen.cells.Read(row, column).character);
  return text;
}

TEST(Startup, ShowsTheBannerAndThePacingFactorInCyan) {
  testing::TestSystem system;
  RunStartup(*system, "\r", nullptr);
  EXPECT_EQ(RowText(*system, 0, 0, 33), "PELIOTRE Ver. E3.32b (2019/07/05)");
  EXPECT_EQ(system->screen.cells.Read(0, 0).attribute, 0x0B);
  EXPECT_EQ(RowText(*system, 1, 0, 5), "00015");
  EXPECT_EQ(system->screen.cells.Read(1, 4).attribute, 0x0B);
  // The terminal window ends above the bottom row; typing starts on row 3.
  EXPECT_EQ(system->screen.state.window.bottom, 23);
  EXPECT_EQ(GetCursor(system->screen).row, 2);
}

TEST(Startup, AppliesTheStartupOptions) {
  struct Case {
    const char* hpri;
    const char* pacing;
    uint8_t colour_attribute;
  };
  const Case cases[] = {
      {"*H\r\n!\r\n", "00033", 0x0F},   // "!" is 21h
      {"*A\r\n9\r\n", "00015", 0x0F},   // not a colour 1..7: white
      {"*A\r\n4\r\n", "00015", 0x0A},   // green
  };
  for (const auto& c : cases) {
    testing::TestSystem system;
    system.host.directory.Write("HPRI", c.hpri);
    RunStartup(*system, "\r", nullptr);
    EXPECT_EQ(RowText(*system, 1, 0, 5), c.pacing) << c.hpri;
    EXPECT_EQ(system->screen.state.current_attribute, c.colour_attribute) << c.hpri;
  }
}

TEST(Startup, TooLongCommandTailsAreRefused) {
  EXPECT_TRUE(CommandTailFits("TEST\r"));
  EXPECT_TRUE(CommandTailFits((std::string(54, 'A') + "\r").c_str()));
  EXPECT_FALSE(CommandTailFits((std::string(55, 'A') + "\r").c_str()));
  EXPECT_TRUE(CommandTailFits((std::string(30, 'A') + " " + std::string(24, 'B') + "\r").c_str()));
}

// A FIFO named AUTOEXEC.PRG would block start-up in its open for ever: it is
// refused with the file error and start-up goes on.
TEST(Startup, AFifoAsTheStartupProgramIsAFileError) {
  testing::TestSystem system;
  ASSERT_EQ(mkfifo(system.host.directory.File("AUTOEXEC.PRG").c_str(), 0600), 0);
  RunStartup(*system, "\r", nullptr);
  bool shown = false;
  for (int row = 0; row < kScreenRows; ++row)
    shown = shown || RowText(*system, row, 0, kScreenColumns).find("in operation of file") != std::string::npos;
  EXPECT_TRUE(shown);
  EXPECT_FALSE(system->options.program_running);
}

// What the port had already read from the device reaches the log at the
// exit, not only what terminal mode took.
TEST(ExitSequence, HandsUnreadReceivedBytesToTheLog) {
  testing::TestSystem system;
  MemoryDevice& line = AttachMemoryDevice(*system, 0);
  RunStartup(*system, "\r", nullptr);
  ASSERT_EQ(OpenLogFile(*system, "LOG.TXT"), 0);
  line.Feed("still in the ring");
  ServicePort(*system, 0);
  RunExitSequence(*system);
  EXPECT_EQ(system.host.directory.Read("LOG.TXT"), "still in the ring");
}

TEST(ExitSequence, ClosesTheFilesAndShowsTheEndBanner) {
  testing::TestSystem system;
  RunStartup(*system, "\r", nullptr);
  ASSERT_EQ(system->slots.Create(slot::kLog, "LOG.TXT", 0), 0);
  ASSERT_EQ(system->slots.Create(slot::kUploadB, "UP.TXT", 0), 0);
  RunExitSequence(*system);
  EXPECT_FALSE(system->slots.IsOpen(slot::kLog));
  EXPECT_FALSE(system->slots.IsOpen(slot::kUploadB));
  EXPECT_EQ(RowText(*system, 0, 0, 42), " END  of PELIOTRE Ver. E3.32b (2019/07/05)");
  EXPECT_EQ(system->screen.cells.Read(0, 1).attribute, 0x60);
  EXPECT_EQ(RowText(*system, 1, 0, 8), std::string(8, '\0'));  // the rest of the window is cleared
}

}  // namespace
}  // namespace peliotre
