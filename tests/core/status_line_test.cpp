// The status line of a taller terminal: what it shows for the system's
// state, fitted to the width with every piece whole.
#include "core/status_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/system.h"
#include "support/case_names.h"
#include "support/test_platform.h"

namespace peliotre {
namespace {

// Writes port, log and transfer state into a system by hand, composes the status line for a given
// width and compares what stands left of the key list. The ports are set before a case's own
// set-up runs, so a case can replace them. The key list must end the line at each width in the
// table, so the test cuts it off first and then trims the gap. As room runs out, the cases lose
// ports before the log, and the transfer's progress stays longest.
constexpr char kKeys[] = "F1 menu  Alt+H help  Ctrl+\\ Z quit";

void Absent(System& system, int port, const char* path) {
  SerialPort& p = system.serial.port[port];
  std::snprintf(p.device_path, sizeof p.device_path, "%s", path);
  p.present = false;
}

// An announced size of 0 stands for a sender that gave none: the line then shows the bare count,
// with no total and no percentage.
void Download(System& system, const char* name, uint32_t count, uint32_t announced) {
  TransferState& t = system.transfer;
  t.receive_running = true;
  std::snprintf(t.file_name, sizeof t.file_name, "%s", name);
  t.byte_count = count;
  t.announced_size = announced;
  t.no_size = announced == 0;
}

// Shares the name and count fields with Download, but the total comes from the send state, so a
// case sets up one or the other.
void Upload(System& system, const char* name, uint32_t count, uint64_t size) {
  TransferState& t = system.transfer;
  t.send_running = true;
  std::snprintf(t.file_name, sizeof t.file_name, "%s", name);
  t.byte_count = count;
  t.send.file_size = size;
}

void Log(System& system, const char* name) {
  system.log.log_open = true;
  std::snprintf(system.log.log_name, sizeof system.log.log_name, "%s", name);
}

struct StatusCase {
  const char* name;
  int columns;
  // A plain function pointer takes just lambdas without captures, so a set-up works on nothing but
  // the system it is handed.
  void (*set_up)(System&);
  const char* words;  // what stands before the keys, the gap trimmed
};

class StatusLine : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusLine, ShowsWholePiecesThatFitTheWidth) {
  testing::TestSystem t;
  Absent(*t, 0, "/dev/ttyUSB0");
  Absent(*t, 1, "/dev/ttyUSB1");
  GetParam().set_up(*t);
  char text[512];
  // The size includes the closing NUL: 80 columns need 81 bytes. A case wider than 511 columns
  // would need a larger buffer.
  int size = GetParam().columns + 1;
  ComposeStatusLine(&*t, text, size);
  std::string line = text;
  // This has to stop the test on failure, since the subtraction below would wrap around on a line
  // shorter than the key list.
  ASSERT_EQ(line.size(), static_cast<size_t>(GetParam().columns));
  ASSERT_EQ(line.substr(line.size() - (sizeof kKeys - 1)), kKeys);
  std::string words = line.substr(0, line.size() - (sizeof kKeys - 1));
  // On an all-blank string the search gives npos, and npos + 1 is 0, so the whole string is
  // erased.
  words.erase(words.find_last_not_of(' ') + 1);
  EXPECT_EQ(words, GetParam().words);
}

// The key list takes 34 columns, so 80 leave 46 for the words: two idle ports and the target need
// 61, one port and the target 34. At 60 columns 26 are left, enough for the 22 of the bare
// progress but not for nine more with the name.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusLine,
    ::testing::Values(
        StatusCase{"IdleWide", 132, [](System&) {},
                   "COM1 /dev/ttyUSB0 absent | COM2 /dev/ttyUSB1 absent | to COM1"},
        StatusCase{"IdleNarrowDropsWholePorts", 80, [](System&) {}, "COM1 /dev/ttyUSB0 absent | to COM1"},
        StatusCase{"NetworkPortsByTheirKind", 132,
                   [](System& s) {
                     // The scheme becomes the kind word, and a long address loses its front,
                     // marked by "<", so that the port number stays visible.
                     Absent(s, 0, "rfc2217://console-server.lab.example:7001");
                     Absent(s, 1, "unix:/run/vm/console");
                   },
                   "COM1 rfc2217 <-server.lab.example:7001 absent | COM2 unix /run/vm/console absent | to COM1"},
        StatusCase{"DownloadWithItsSize", 100,
                   [](System& s) {
                     Download(s, "BIG.BIN", 150016, 300000);
                     Log(s, "SESSION.LOG");
                   },
                   "to COM1 | log SESSION.LOG | down BIG.BIN 150016/300000 50%"},
        StatusCase{"XmodemDownloadCountsAlone", 100, [](System& s) { Download(s, "X.BIN", 4096, 0); },
                   "COM1 /dev/ttyUSB0 absent | to COM1 | down X.BIN 4096"},
        StatusCase{"UploadOfAFile", 80, [](System& s) { Upload(s, "SEND.DAT", 1024, 4096); },
                   "to COM1 | up SEND.DAT 1024/4096 25%"},
        StatusCase{"TransferBeforeTheLogWhenNarrow", 80,
                   [](System& s) {
                     // The full name would need 54 columns where 46 are free, so it is cut from
                     // the front and its extension survives.
                     Download(s, "A-RATHER-LONG-DOWNLOAD-NAME.BIN", 150016, 300000);
                     Log(s, "SESSION.LOG");
                   },
                   "down <NG-DOWNLOAD-NAME.BIN 150016/300000 50%"},
        StatusCase{"ProgressWithoutTheNameWhereItLeavesTooLittle", 60,
                   [](System& s) { Download(s, "NAME.BIN", 150016, 300000); }, "down 150016/300000 50%"}),
    [](const ::testing::TestParamInfo<StatusCase>& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace peliotre
