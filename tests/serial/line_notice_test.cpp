// What the bottom row says about the ports' devices.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "serial/line_notice.h"
#include "serial/serial_ports.h"
#include "serial_fixture.h"

namespace peliotre::testing {
namespace {

std::string BottomRow(System& system) {
  std::string text;
  for (int column = 0; column < kScreenColumns; ++column)
    text += static_cast<char>(system.screen.cells.Read(kScreenRows - 1, column).character);
  return text;
}

// Both ports absent: each keeps its part of the row; when the row is too
// short the paths give way from the left, then the wording, then the
// reasons' ends.
struct BothAbsentCase {
  const char* name;
  const char* com1_path;
  const char* com2_path;
  const char* expected;
  // The reasons have defaults, so a case gives its own just where their length or equality
  // matters.
  const char* com1_reason = "Permission denied";
  const char* com2_reason = "busy";
};

class BothAbsentNotice : public ::testing::TestWithParam<BothAbsentCase> {};

TEST_P(BothAbsentNotice, KeepsBothReasons) {
  TestSystem sys;
  System& system = *sys;
  const BothAbsentCase& c = GetParam();
  for (int port = 0; port < 2; ++port) {
    SerialPort& p = system.serial.port[port];
    // The port records are filled in directly; no device is opened for these cases.
    std::snprintf(p.device_path, sizeof p.device_path, "%s", port == 0 ? c.com1_path : c.com2_path);
    std::snprintf(p.absent_reason, sizeof p.absent_reason, "%s", port == 0 ? c.com1_reason : c.com2_reason);
  }
  // The notice is raised for COM1, yet the row must also tell about COM2, taken from its record.
  ShowLineNotice(system, 0, LineNotice::kAbsent);
  std::string row = BottomRow(system);
  // Trims the blanks that fill the row. On a blank row find_last_not_of gives npos, and npos + 1
  // wraps to 0, so the result is empty.
  EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), c.expected);
}

// The cut rows are 79 characters long. In the long wording with these reasons the paths share 25
// of them: 12 and 13 when both are long, 10 and 15 when COM1's path needs just 10. The short
// wording goes with paths cut to three dots and their last four characters, so ....PRG is the dots
// plus .PRG. Equal reasons are given once, which leaves room for both whole paths. In the last
// case the 25-character reason is cut to 23, the length of the other one.
INSTANTIATE_TEST_SUITE_P(
    Paths, BothAbsentNotice,
    ::testing::Values(
        BothAbsentCase{"ShortPathsWhole", "/dev/ttyS0", "/dev/ttyUSB1",
                       " COM1 absent: /dev/ttyS0: Permission denied  COM2 absent: /dev/ttyUSB1: busy"},
        BothAbsentCase{"LongPathsCutFromTheLeft", "/dev/serial/by-id/usb-FTDI_FT232R_A1B2C3-if00-port0",
                       "/dev/serial/by-id/usb-Prolific_PL2303-if00-port0",
                       " COM1 absent: ...f00-port0: Permission denied  COM2 absent: ...if00-port0: busy"},
        BothAbsentCase{"OnlyTheLongOneGivesWay", "/dev/ttyS0",
                       "/dev/serial/by-id/usb-Prolific_Technology_PL2303_Serial-if00-port0",
                       " COM1 absent: /dev/ttyS0: Permission denied  COM2 absent: ...l-if00-port0: busy"},
        BothAbsentCase{"LongReasonsTakeTheShortWording", "/nonexistent/ttyUSB7", "/home/operator/GOOD.PRG",
                       " COM1: ...USB7: No such file or directory  COM2: ....PRG: not a terminal device",
                       "No such file or directory", "not a terminal device"},
        BothAbsentCase{"TwoMissingDevicesKeepTheirPathEnds", "/dev/ttyUSB0", "/dev/ttyUSB1",
                       " COM1 /dev/ttyUSB0, COM2 /dev/ttyUSB1: both absent: No such file or directory",
                       "No such file or directory", "No such file or directory"},
        BothAbsentCase{"TheLongerReasonGivesWayFirst", "/dev/serial/by-id/usb-FTDI-port0", "/dev/ttyS4",
                       " COM1: ...ort0: No such file or directo  COM2: ...tyS4: Device or resource busy",
                       "No such file or directory", "Device or resource busy"}),
    [](const ::testing::TestParamInfo<BothAbsentCase>& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace peliotre::testing
