// Timestamp records: a byte after 50 ms of quiet on its port is recorded
// with the log offset it lands at, a byte sooner is not, a typed line is; the
// reader puts the times at the start of the log's lines and refuses a file
// that is not its own.
#include "serial/timestamps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "serial/log_capture.h"
#include "serial/terminal_mode.h"
#include "serial_fixture.h"

namespace peliotre::testing {
namespace {

using std::chrono::milliseconds;

class Timestamps : public ::testing::Test {
 protected:
  void SetUp() override {
    // 2026-12-26 01:02:03.000 UTC
    clock().SetMicrosOfDay(1798246923000000ull);
    ASSERT_EQ(OpenLogFile(sys(), "LOG.TXT"), 0);
    std::string error;
    EXPECT_TRUE(OpenTimestampFile(sys(), Path("STAMPS").c_str(), &error)) << error;
  }
  System& sys() { return f.system(); }
  TestClock& clock() { return f.sys.host.clock; }
  std::string Path(const char* name) { return f.sys.host.directory.File(name); }
  void Arrive(int port, const std::string& bytes) {
    f.line(port).Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    f.Pump(port);
    while (ProcessReceive(sys(), port)) {
    }
  }

  SerialFixture f;
};

TEST_F(Timestamps, RecordsBytesAfterQuietAndTypedLines) {
  Arrive(0, "login: ");
  clock().Advance(milliseconds(49));
  Arrive(0, "x");  // too soon after the last byte: no record
  clock().Advance(milliseconds(200));
  HandTypedKey(sys(), 'u');
  HandTypedKey(sys(), '\r');
  clock().Advance(milliseconds(50));
  Arrive(0, "\r\nPassword: ");
  clock().Advance(milliseconds(10));
  Arrive(1, "b");  // COM2 has its own quiet; not current, so not logged
  CloseLogFile(sys());
  clock().Advance(milliseconds(500));
  Arrive(0, "z");  // no log, no record

  std::string header = kTimestampHeader;
  EXPECT_EQ(f.sys.host.directory.Read("STAMPS"), header +
                                                     "0 COM1 in 1798246923000\n"
                                                     "8 COM1 out 1798246923249\n"
                                                     "8 COM1 in 1798246923299\n"
                                                     "20 COM2 in 1798246923309\n");
}

TEST_F(Timestamps, TheReaderPutsTheTimesAtTheStartOfTheirLines) {
  f.sys.host.directory.Write("L", "one\ntwo\nthree\n");
  f.sys.host.directory.Write("S", std::string(kTimestampHeader) +
                                      "0 COM1 in 1798246923000\n"
                                      "2 COM1 in 1798246923100\n"
                                      "4 COM1 out 1798246923200\n"
                                      "9 COM1 in 1798246923300\n"
                                      "14 COM2 in 1798246923400\n");
  setenv("TZ", "UTC", 1);
  tzset();
  std::string out, error;
  ASSERT_EQ(ShowTimestamps(Path("L").c_str(), Path("S").c_str(), &out, &error), 0) << error;
  EXPECT_EQ(out,
            "[2026-12-26 01:02:03.000 COM1] one\n"
            "[2026-12-26 01:02:03.200 COM1 out] (typed line sent)\n"
            "two\n"
            "[2026-12-26 01:02:03.300 COM1] three\n"
            "[2026-12-26 01:02:03.400 COM2] (received, not in the log)\n");
}

TEST_F(Timestamps, TheReaderRefusesForeignOrDamagedFiles) {
  f.sys.host.directory.Write("L", "one\n");
  struct Case {
    const char* content;
    const char* error;
  } cases[] = {
      {"0 COM1 in 1\n", "no header line"},
      {"# peliotre timestamps 1: log-offset port direction epoch-ms\n0 COM3 in 1\n", "record 2 is damaged"},
      {"# peliotre timestamps 1: log-offset port direction epoch-ms\n0 COM1 in\n", "record 2 is damaged"},
  };
  for (const Case& c : cases) {
    f.sys.host.directory.Write("S", c.content);
    std::string out, error;
    EXPECT_EQ(ShowTimestamps(Path("L").c_str(), Path("S").c_str(), &out, &error), 2);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  std::string out, error;
  EXPECT_EQ(ShowTimestamps(Path("NONE").c_str(), Path("S").c_str(), &out, &error), 2);
}

}  // namespace
}  // namespace peliotre::testing
