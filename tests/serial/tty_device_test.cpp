// The tty device: raw, exclusive, the line format and a far end that goes away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>

#include "platform/serial_device.h"
#include "pty_peer.h"

namespace peliotre::testing {
namespace {

struct FormatCase {
  LineFormat format;
  speed_t speed;
  tcflag_t flags;  // of CSIZE | PARENB | PARODD | CSTOPB
};

constexpr tcflag_t kFormatFlags = CSIZE | PARENB | PARODD | CSTOPB;

// The format fields are baud, data bits, parity and stop bits. Parity 0 sets no flag, 1 sets
// PARENB with PARODD (odd) and 2 sets PARENB alone (even), so {19200, 7, 2, 2} becomes CS7 |
// PARENB | CSTOPB.
const FormatCase kFormatCases[] = {
    {{9600, 8, 0, 1}, B9600, CS8},
    {{19200, 7, 2, 2}, B19200, CS7 | PARENB | CSTOPB},
    {{300, 8, 1, 1}, B300, CS8 | PARENB | PARODD},
    {{75, 8, 0, 1}, B75, CS8},
    {{115200, 7, 1, 2}, B115200, CS7 | PARENB | PARODD | CSTOPB},
};

TEST(LineFormat, MapsToTermios) {
  for (const FormatCase& c : kFormatCases) {
    SCOPED_TRACE(c.format.baud);
    termios mode{};
    // Parity and stop flags start out set, so the 8, 0, 1 cases pass only if ApplyLineFormat
    // clears what a format does not ask for.
    mode.c_cflag = CS8 | PARENB | PARODD | CSTOPB | HUPCL;
    ApplyLineFormat(mode, c.format);
    EXPECT_EQ(cfgetospeed(&mode), c.speed);
    EXPECT_EQ(cfgetispeed(&mode), c.speed);
    EXPECT_EQ(mode.c_cflag & kFormatFlags, c.flags);
    // CLOCAL and CREAD were not set beforehand and must be added; HUPCL was, and must survive.
    EXPECT_EQ(mode.c_cflag & (CLOCAL | CREAD | HUPCL), static_cast<tcflag_t>(CLOCAL | CREAD | HUPCL));
  }
}

TEST(TtyDevice, OpensRawAndConfiguresWhatAPtyKeeps) {
  PtyPeer peer;
  ASSERT_GE(peer.master, 0);
  TtyDevice device(peer.slave_path.c_str());
  ASSERT_EQ(device.Open(), 0) << device.error_text();
  for (const FormatCase& c : kFormatCases) {
    SCOPED_TRACE(c.format.baud);
    device.Configure(c.format);
    termios mode{};
    ASSERT_EQ(tcgetattr(device.Fd(), &mode), 0);
    EXPECT_EQ(cfgetospeed(&mode), c.speed);
    // A Linux pty forces CS8 and drops PARENB, so of the format only the speed and the stop bits
    // are compared here; LineFormat.MapsToTermios covers the rest.
    EXPECT_EQ(mode.c_cflag & CSTOPB, c.flags & CSTOPB);
    EXPECT_EQ(mode.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(mode.c_iflag & (IXON | IXOFF | ICRNL), 0u);
  }
}

TEST(TtyDevice, OpensExclusivelyAndCloseOnExec) {
  PtyPeer peer;
  ASSERT_GE(peer.master, 0);
  TtyDevice first(peer.slave_path.c_str());
  ASSERT_EQ(first.Open(), 0) << first.error_text();
  EXPECT_NE(fcntl(first.Fd(), F_GETFD) & FD_CLOEXEC, 0);
  TtyDevice second(peer.slave_path.c_str());
  EXPECT_EQ(second.Open(), 1);
  // The refusal lasts only while the first device holds the line: the same second object opens it
  // after this.
  first.Close();
  EXPECT_EQ(second.Open(), 0) << second.error_text();
}

TEST(TtyDevice, PtyHasCtsOnAndReportsTheOtherEndGone) {
  PtyPeer peer;
  TtyDevice device(peer.slave_path.c_str());
  ASSERT_EQ(device.Open(), 0);
  EXPECT_NE(device.ModemStatus() & modem_bit::kCts, 0);
  device.SetModemLines(false, false);  // no modem lines: nothing happens, nothing fails
  device.SetBreak(true);
  device.SetBreak(false);
  // Closing the master hangs up the slave side, which Read has to report as kDeviceGone.
  peer.Close();
  uint8_t buffer[8];
  EXPECT_EQ(device.Read(buffer, sizeof buffer), kDeviceGone);
}

TEST(TtyDevice, MissingPathIsRefusedWithItsReason) {
  TtyDevice device("/nonexistent/ttyS9");
  EXPECT_EQ(device.Open(), 1);
  // This is the C library's text for ENOENT, so the check depends on its wording.
  EXPECT_STREQ(device.error_text(), "No such file or directory");
}

}  // namespace
}  // namespace peliotre::testing
