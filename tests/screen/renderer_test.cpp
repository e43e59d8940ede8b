#include "screen/renderer.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace peliotre {
namespace {

// Descriptors of this process that reach the device and would survive exec.
int InheritableDescriptorsOf(dev_t device, int except) {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  while (dirent* entry = readdir(dir)) {
    int fd = std::atoi(entry->d_name);
    if (entry->d_name[0] == '.' || fd == except || fd == dirfd(dir)) continue;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode) || info.st_rdev != device) continue;
    if (!(fcntl(fd, F_GETFD) & FD_CLOEXEC)) ++count;
  }
  closedir(dir);
  return count;
}

TEST(TerminalRenderer, ItsCopiesOfTheTerminalAreClosedForChildPrograms) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(terminal, TIOCSWINSZ, &size);
  setenv("TERM", "xterm", 1);
  struct stat info;
  ASSERT_EQ(fstat(terminal, &info), 0);

  TerminalRenderer renderer;
  ASSERT_TRUE(renderer.Open(terminal, terminal));
  EXPECT_EQ(InheritableDescriptorsOf(info.st_rdev, terminal), 0);
  renderer.Close();
  close(terminal);
  close(master);
}

}  // namespace
}  // namespace peliotre
