/*
 * Drives SocketDevice against real sockets on the local machine and checks the helpers that
 * classify, describe and list port names. Listener supplies the server side: while it is open a
 * device can connect to its Target, and after Close the same address refuses. The device tests
 * then follow the order Open, Write or Read, Close, and compare result codes together with
 * error_text. The listing test builds its own directory tree of links and type files, so its
 * outcome does not depend on the ports of the machine it runs on.
 */
#include "platform/socket_device.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

#include "platform/port_names.h"
#include "support/test_platform.h"

namespace peliotre {
namespace {

using Kind = StreamConnection::Kind;

// A listening socket on 127.0.0.1 at a port of the kernel's choice.
class Listener {
 public:
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // The kernel completes the handshake for a listening socket by itself, so a client in the same
    // thread can finish connecting before Accept is called.
    listen(fd_, 1);
    socklen_t size = sizeof address;
    // sin_port was 0 at bind, so the number really assigned has to be read back here; it arrives
    // in network byte order, hence ntohs.
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { Close(); }
  // Setting fd_ to -1 lets a test close early and the destructor run later without closing the
  // same descriptor number twice, when it could already belong to another socket.
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int Accept() { return accept(fd_, nullptr, nullptr); }
  std::string Target() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(SocketDevice, TargetsThatCannotBeAreMissingAndSilentPeersAreWaitedFor) {
  // Binding and then closing gives a port on which nothing listens any more, so the connection is
  // refused at once.
  Listener closed;
  std::string refused = closed.Target();
  closed.Close();
  struct Case {
    Kind kind;
    std::string target;
    uint8_t result;
    const char* reason;
  };
  // kNotYet goes with targets that may still appear, a refused port or an absent socket file.
  // kMissing goes with those that cannot work as written: port 65536 is one past the 16-bit range,
  // and a path of 200 characters does not fit in sockaddr_un. Names under .invalid are reserved
  // and never resolve.
  const Case cases[] = {
      {Kind::kTcp, refused, SerialDevice::kNotYet, "refused"},
      {Kind::kTcp, "127.0.0.1:0", SerialDevice::kMissing, "out of range"},
      {Kind::kTcp, "127.0.0.1:65536", SerialDevice::kMissing, "out of range"},
      {Kind::kTcp, "127.0.0.1:23x", SerialDevice::kMissing, "out of range"},
      {Kind::kTcp, "localhost", SerialDevice::kMissing, "not HOST:PORT"},
      {Kind::kTcp, ":23", SerialDevice::kMissing, "not HOST:PORT"},
      {Kind::kTcp, "[]:23", SerialDevice::kMissing, "not HOST:PORT"},
      {Kind::kTcp, std::string(300, 'h') + ":23", SerialDevice::kMissing, "not HOST:PORT"},
      {Kind::kTcp, "name.invalid:23", SerialDevice::kMissing, "name.invalid: "},
      {Kind::kUnix, "/nonexistent/console.sock", SerialDevice::kNotYet, "No such file"},
      {Kind::kUnix, std::string(200, 'x'), SerialDevice::kMissing, "too long"},
  };
  for (const Case& c : cases) {
    SocketDevice device(c.kind, c.target.c_str());
    EXPECT_EQ(device.Open(), c.result) << c.target;
    EXPECT_NE(std::string(device.error_text()).find(c.reason), std::string::npos) << c.target << ": " << device.error_text();
    EXPECT_FALSE(device.IsOpen());
  }
}

TEST(SocketDevice, BytesPassAndAServerThatClosesIsTheDeviceGone) {
  Listener server;
  SocketDevice device(Kind::kTcp, server.Target().c_str());
  ASSERT_EQ(device.Open(), SerialDevice::kOpened);
  int peer = server.Accept();
  ASSERT_GE(peer, 0);
  // The zero byte in front shows that the length passed in decides how much is sent, not a
  // terminator.
  const uint8_t sent[] = {0x00, 0xFF, 0x11, 0x13};
  EXPECT_EQ(device.Write(sent, sizeof sent), 4);
  uint8_t got[8];
  EXPECT_EQ(read(peer, got, sizeof got), 4);
  EXPECT_EQ(write(peer, sent, sizeof sent), 4);
  // The connection is non-blocking: what has not come yet reads as nothing.
  long n = 0;
  // The loop also ends on a negative result, so a lost connection fails the check below instead of
  // using up all the rounds.
  for (int i = 0; i < 1000 && n == 0; ++i) n = device.Read(got, sizeof got);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(device.Read(got, sizeof got), 0);
  close(peer);
  // n still holds 0 or more from the reads above, so the loop runs on through empty reads until a
  // negative value reports the end.
  for (int i = 0; i < 1000 && n >= 0; ++i) n = device.Read(got, sizeof got);
  EXPECT_EQ(n, kDeviceGone);
  EXPECT_STREQ(device.error_text(), "connection closed");
  // The same device comes back when the server does.
  device.Close();
  // The listener is still open and its backlog takes the new connection, so no second Accept is
  // needed.
  EXPECT_EQ(device.Open(), SerialDevice::kOpened);
}

TEST(SocketDevice, SettingsOnARawSocketAreRemarkedOnce) {
  SocketDevice device(Kind::kUnix, "/nonexistent");
  // The device is never opened here: Configure alone leaves the remark, TakeRemark hands it out
  // and then gives null, and a second Configure does not bring it back.
  device.Configure(LineFormat{});
  ASSERT_NE(device.TakeRemark(), nullptr);
  EXPECT_EQ(device.TakeRemark(), nullptr);
  device.Configure(LineFormat{});
  EXPECT_EQ(device.TakeRemark(), nullptr);
}

TEST(PortNames, KindAndDescriptionFollowTheName) {
  struct Case {
    const char* name;
    PortKind kind;
    const char* shown;
  };
  const Case cases[] = {
      {"rfc2217://lab:2001", PortKind::kRfc2217, "rfc2217 lab:2001"},
      {"tcp://10.0.0.5:4001", PortKind::kTcp, "tcp 10.0.0.5:4001"},
      {"unix:/run/vm/console", PortKind::kUnix, "unix /run/vm/console"},
      {"loopback", PortKind::kLoopback, "loopback"},
      {"/dev/ttyUSB0", PortKind::kTty, "/dev/ttyUSB0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KindOfName(c.name), c.kind) << c.name;
    char shown[64];
    DescribePort(c.name, shown, sizeof shown);
    EXPECT_STREQ(shown, c.shown);
  }
}

TEST(PortNames, ListShowsByIdLinksAndSerialTtysWithTheirDriver) {
  testing::TempDirectory dir;
  std::string by_id = dir.File("by-id"), tty = dir.File("tty");
  mkdir(by_id.c_str(), 0755);
  mkdir(tty.c_str(), 0755);
  // The links lead nowhere, which is enough: the expected listing uses only the last part of each
  // target, ttyUSB0 here and serial8250 below.
  ASSERT_EQ(symlink("../../ttyUSB0", (by_id + "/usb-FTDI_FT232R-if00-port0").c_str()), 0);
  for (const char* name : {"ttyUSB0", "ttyS0", "ttyS1", "tty1"}) {
    std::string entry = tty + "/" + name;
    mkdir(entry.c_str(), 0755);
    mkdir((entry + "/device").c_str(), 0755);
    ASSERT_EQ(symlink("../../../bus/drivers/serial8250", (entry + "/device/driver").c_str()), 0);
  }
  dir.Write("tty/ttyUSB0/type", "0\n");  // only a ttyS is a slot the kernel keeps empty
  dir.Write("tty/ttyS0/type", "4\n");
  dir.Write("tty/ttyS1/type", "0\n");
  std::string listed = dir.File("listed");
  std::FILE* out = std::fopen(listed.c_str(), "w");
  ListSerialDevices(out, by_id.c_str(), tty.c_str());
  // Closing flushes the stream; without it the text could still sit in the buffer when the file is
  // read back.
  std::fclose(out);
  // ttyS1 drops out because its type is 0, and tty1 although it has a driver link, while ttyUSB0
  // stays in spite of its type 0. ttyS0 comes before ttyUSB0 although it was created after it.
  EXPECT_EQ(dir.Read("listed"), by_id + "/usb-FTDI_FT232R-if00-port0 -> /dev/ttyUSB0\n" +
                                    "/dev/ttyS0 serial8250\n/dev/ttyUSB0 serial8250\n");
}

}  // namespace
}  // namespace peliotre
