#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/serial_device.h"
#include "serial/serial_ports.h"
#include "serial/uart.h"
#include "support/test_platform.h"

namespace peliotre::testing {
namespace {

// A pty pair: the test holds the master as the peer, the port opens the slave.
struct PtyPeer {
  PtyPeer() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave_path = ptsname(master);
    // Keep the slave's termios raw until the port opens it.
    int slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY);
    termios mode{};
    tcgetattr(slave, &mode);
    cfmakeraw(&mode);
    tcsetattr(slave, TCSANOW, &mode);
    close(slave);
  }
  ~PtyPeer() { Close(); }
  void Close() {
    if (master >= 0) close(master);
    master = -1;
  }
  void Write(const std::string& bytes) const { ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  // What arrives within a generous limit (a hang guard, not a speed check).
  std::string Read(size_t want) const {
    std::string bytes;
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (bytes.size() < want && std::chrono::steady_clock::now() < limit) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buffer[256];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
  }
  int master = -1;
  std::string slave_path;
};

template <typename Predicate>
bool WaitFor(Predicate done) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

struct FormatCase {
  LineFormat format;
  speed_t speed;
  tcflag_t flags;  // of CSIZE | PARENB | PARODD | CSTOPB
};

constexpr tcflag_t kFormatFlags = CSIZE | PARENB | PARODD | CSTOPB;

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
    mode.c_cflag = CS8 | PARENB | PARODD | CSTOPB | HUPCL;
    ApplyLineFormat(mode, c.format);
    EXPECT_EQ(cfgetospeed(&mode), c.speed);
    EXPECT_EQ(cfgetispeed(&mode), c.speed);
    EXPECT_EQ(mode.c_cflag & kFormatFlags, c.flags);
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
  peer.Close();
  uint8_t buffer[8];
  EXPECT_EQ(device.Read(buffer, sizeof buffer), kDeviceGone);
}

TEST(TtyDevice, MissingPathIsRefusedWithItsReason) {
  TtyDevice device("/nonexistent/ttyS9");
  EXPECT_EQ(device.Open(), 1);
  EXPECT_STREQ(device.error_text(), "No such file or directory");
}

// The real I/O thread against a pty reached through a link, as a pty pair
// made by socat is: bytes both ways, then the peer goes away and comes back
// behind the same link.
TEST(PortThread, CarriesBytesAndReopensWhenThePeerComesBack) {
  TestSystem sys;
  System& system = *sys;
  std::string link = sys.host.directory.File("com1");
  auto peer = std::make_unique<PtyPeer>();
  ASSERT_GE(peer->master, 0);
  std::filesystem::create_symlink(peer->slave_path, link);
  ConfigurePortDevice(system, 0, link.c_str());
  ConfigurePortDevice(system, 1, "none");
  InstallPorts(system);
  ProgramPorts(system);
  ASSERT_TRUE(PortPresent(system, 0));

  peer->Write("hello");
  std::string got;
  ASSERT_TRUE(WaitFor([&] {
    for (uint16_t b; (b = GetByte(system, 0)) != kNoByte;) got += static_cast<char>(b);
    return got.size() >= 5;
  }));
  EXPECT_EQ(got, "hello");
  SendByte(system, 0, 'o');
  SendByte(system, 0, 'k');
  EXPECT_EQ(peer->Read(2), "ok");

  peer->Write("kept");
  ASSERT_TRUE(WaitFor([&] { return system.serial.port[0].channel.receive_count == 4; }));
  peer.reset();
  std::filesystem::remove(link);
  ASSERT_TRUE(WaitFor([&] { return system.serial.port[0].device_lost.load(); }));
  KickTransmitters(system);

  peer = std::make_unique<PtyPeer>();
  std::filesystem::create_symlink(peer->slave_path, link);
  ASSERT_TRUE(WaitFor([&] { return !system.serial.port[0].device_lost; }));
  KickTransmitters(system);
  std::string bottom;
  for (int column = 0; column < kScreenColumns; ++column) {
    bottom += static_cast<char>(system.screen.cells.Read(kScreenRows - 1, column).character);
  }
  EXPECT_NE(bottom.find("COM1: line is back"), std::string::npos);
  termios mode{};
  int fd = system.serial.port[0].device->Fd();
  ASSERT_EQ(tcgetattr(fd, &mode), 0);
  EXPECT_EQ(cfgetospeed(&mode), static_cast<speed_t>(B9600));

  got.clear();
  peer->Write("!");
  ASSERT_TRUE(WaitFor([&] {
    for (uint16_t b; (b = GetByte(system, 0)) != kNoByte;) got += static_cast<char>(b);
    return got.size() >= 5;
  }));
  EXPECT_EQ(got, "kept!");
  SendByte(system, 0, 'b');
  EXPECT_EQ(peer->Read(1), "b");
  UninstallPorts(system);
}

TEST(PortThread, LoopbackSendsBackWhatIsSent) {
  TestSystem sys;
  System& system = *sys;
  ConfigurePortDevice(system, 0, "none");
  ConfigurePortDevice(system, 1, "loopback");
  InstallPorts(system);
  ProgramPorts(system);
  ASSERT_TRUE(PortPresent(system, 1));
  for (char c : std::string("plug")) SendByte(system, 1, static_cast<uint8_t>(c));
  std::string got;
  ASSERT_TRUE(WaitFor([&] {
    for (uint16_t b; (b = GetByte(system, 1)) != kNoByte;) got += static_cast<char>(b);
    return got.size() >= 4;
  }));
  EXPECT_EQ(got, "plug");
  EXPECT_NE(ModemStatusOf(system, 1) & modem_bit::kCts, 0);  // RTS comes back as CTS
  UninstallPorts(system);
}

}  // namespace
}  // namespace peliotre::testing
