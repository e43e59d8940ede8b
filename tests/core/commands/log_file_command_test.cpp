/*
 * Types the log command as an operator would, feeds bytes into a simulated line and compares the
 * files with what arrived. F4 runs the command through the dispatcher; Receive takes bytes through
 * terminal mode, which passes them on to the log. Several tests read the file while the log is
 * still open, so a received byte must reach it without waiting for the close. The last test opens
 * the capture slot itself and calls the logging functions directly.
 */
#include "serial/log_capture.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>

#include "common/file_slots.h"
#include "core/command_dispatch.h"
#include "core/system.h"
#include "serial/serial_fixture.h"
#include "serial/terminal_mode.h"
#include "ui/key_reader.h"

namespace peliotre {
namespace {

constexpr char kEnter = 0x0D;
constexpr char kHome = 0x1A;

class LogTest : public ::testing::Test {
 public:
  System& sys() { return f.system(); }
  testing::TempDirectory& dir() { return f.sys.host.directory; }
  void Type(const std::string& keys) {
    for (char c : keys) f.sys.host.keyboard.Type(static_cast<uint8_t>(c));
  }
  // F4 with a name typed at the prompt.
  void F4(const std::string& name) {
    // The function keys have consecutive scan codes, so F1 plus 3 is F4. The whole answer is
    // queued before the dispatcher runs, since nothing types while the prompt waits.
    f.sys.host.keyboard.TypeScan(scan::kF1 + 3);
    Type(std::string{kHome} + name + kEnter);
    // Takes F4 off the queue as the main loop would; the name and Enter stay for the prompt.
    ReadKeyCode(sys());
    RunCommandDispatch(sys());
  }
  // The peer sends; terminal mode takes each byte as the main loop would.
  void Receive(const std::string& bytes) {
    f.line(0).Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    f.Pump(0);
    // Pump has to bring the bytes in first; then one call is made for each byte fed.
    for (size_t i = 0; i < bytes.size(); ++i) ProcessReceive(sys(), 0);
  }
  bool ScreenShows(const std::string& text) {
    for (int row = 0; row < 25; ++row)
      if (f.Row(row).find(text) != std::string::npos) return true;
    return false;
  }

  testing::SerialFixture f;
};

struct AppendCase {
  const char* name;
  std::string before;
  std::string after;
};

class LogAppend : public LogTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(LogAppend, ReceivedBytesLandInTheLogExactly) {
  const AppendCase& c = GetParam();
  // New and Empty have the same contents, so the name tells them apart: Empty starts from an
  // existing file of length zero, New from none.
  if (!c.before.empty() || std::string(c.name) == "Empty") dir().Write("RX.LOG", c.before);
  F4("RX.LOG");
  EXPECT_TRUE(sys().log.log_open);
  EXPECT_STREQ(sys().log.log_name, "RX.LOG");
  sys().options.lf_add = true;  // the added LF is shown only
  // The length is given because the text holds a zero byte, where a plain string constructor would
  // stop.
  Receive(std::string("ab\r\n\x00\x1b[m", 8));
  EXPECT_EQ(dir().Read("RX.LOG"), c.after);
}

// A 1Ah is overwritten just when it is the last byte: "old" and the mark become 3 + 8 = 11 bytes.
// With a z behind it the mark is ordinary data and stays, giving 5 + 8 = 13.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogAppend,
    ::testing::Values(AppendCase{"New", "", std::string("ab\r\n\x00\x1b[m", 8)},
                      AppendCase{"Empty", "", std::string("ab\r\n\x00\x1b[m", 8)},
                      AppendCase{"EndOfFileMarkOverwritten", "old\x1a", std::string("oldab\r\n\x00\x1b[m", 11)},
                      AppendCase{"Appended", "old\x1az", std::string("old\x1azab\r\n\x00\x1b[m", 13)}),
    [](const ::testing::TestParamInfo<AppendCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(LogTest, OnlyTheCurrentPortIsLogged) {
  F4("RX.LOG");
  // The log stays open, but the bytes come in on COM1 while COM2 is current.
  sys().options.current_port = 1;
  Receive("com1");
  EXPECT_EQ(dir().Read("RX.LOG"), "");
}

TEST_F(LogTest, AnEmptyNameClosesTheLog) {
  F4("RX.LOG");
  F4("");
  EXPECT_FALSE(sys().log.log_open);
  EXPECT_FALSE(sys().slots.IsOpen(slot::kLog));
  EXPECT_TRUE(ScreenShows("Download end"));
  Receive("late");
  EXPECT_EQ(dir().Read("RX.LOG"), "");
  // With no log open, an empty name has nothing to close and gives a different message.
  F4("");
  EXPECT_TRUE(ScreenShows("Discontinued"));
}

TEST_F(LogTest, ANewNameClosesTheOldLogFirst) {
  F4("ONE.LOG");
  Receive("1");
  F4("TWO.LOG");
  Receive("2");
  EXPECT_EQ(dir().Read("ONE.LOG"), "1");
  EXPECT_EQ(dir().Read("TWO.LOG"), "2");
}

TEST_F(LogTest, ALogThatCannotBeCreatedStaysClosed) {
  F4("no/such/dir/RX.LOG");
  EXPECT_FALSE(sys().log.log_open);
  EXPECT_FALSE(sys().slots.IsOpen(slot::kLog));
  EXPECT_TRUE(ScreenShows(" Error in operation of file"));
}

TEST_F(LogTest, AWildcardNameIsRefused) {
  f.sys.host.keyboard.TypeScan(scan::kF1 + 3);
  // The refused name leaves the prompt open, so an Esc is needed to get out of it.
  Type(std::string{kHome} + "*.LOG" + kEnter + '\x1b');
  ReadKeyCode(sys());
  RunCommandDispatch(sys());
  EXPECT_EQ(f.sys.host.speaker.beeps, 1);  // with the wrong-name message
  EXPECT_FALSE(sys().log.log_open);
}

// A file-size limit stands for a full disk: the write that passes it fails.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // By default SIGXFSZ ends the process. It is ignored before the limit is set, so that a write
    // past the limit returns an error instead.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    // Lowers the soft limit alone: an ordinary process could not raise a lowered hard limit again.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes first; with the old handler back too early, a write past the limit could end
    // the test run.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

TEST_F(LogTest, AFailedWriteClosesTheLogAndKeepsWhatWasWritten) {
  F4("FULL.LOG");
  {
    // The limit holds for the whole process, so it covers just the receiving. Ten of the eighteen
    // bytes fit; the next write fails and closes the log.
    FileSizeLimit limit(10);
    Receive("0123456789overflow");
  }
  EXPECT_FALSE(sys().log.log_open);
  EXPECT_FALSE(sys().slots.IsOpen(slot::kLog));
  EXPECT_EQ(dir().Read("FULL.LOG"), "0123456789");
  // The bottom row says which file closed and why.
  EXPECT_EQ(f.Row(kScreenRows - 1).rfind(" log closed: FULL.LOG: File too large", 0), 0u) << f.Row(kScreenRows - 1);
}

TEST_F(LogTest, CaptureGoesToItsPortsSlotUnlessPaused) {
  dir().Write("CAP1.TXT", "");
  ASSERT_EQ(sys().slots.Open(slot::kDownloadB, "CAP1.TXT", 1), 0);
  sys().log.capture_open = true;
  sys().log.capture_com2 = true;
  // Port 1 is COM2, whose capture goes to kDownloadB. The b is dropped by the pause and the x
  // belongs to the other port, so "ac" remains.
  WriteLogByte(sys(), 1, 'a', log_destination::kCapture);
  sys().log.capture_paused = true;
  WriteLogByte(sys(), 1, 'b', log_destination::kCapture);
  sys().log.capture_paused = false;
  LogReceivedByte(sys(), 0, 'x', true);  // COM1 has no capture
  LogReceivedByte(sys(), 1, 'c', false);
  // Closes the slot while the capture bits are still set, which makes the next write fail.
  sys().slots.Close(slot::kDownloadB);
  EXPECT_EQ(dir().Read("CAP1.TXT"), "ac");
  // A failed write closes the capture and clears its bits.
  LogReceivedByte(sys(), 1, 'd', false);
  EXPECT_FALSE(sys().log.capture_com2);
  EXPECT_FALSE(sys().log.capture_open);
}

}  // namespace
}  // namespace peliotre
