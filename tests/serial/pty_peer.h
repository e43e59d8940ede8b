#pragma once
// A pty pair standing for the far end of a serial line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace peliotre::testing {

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

}  // namespace peliotre::testing
