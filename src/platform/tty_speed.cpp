/*
 * Reads a tty's settings, changes only the speed fields and writes them back, so that the other
 * line settings stay.
 */
#include "platform/tty_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace peliotre {

bool SetArbitrarySpeed(int fd, uint32_t baud) {
  struct termios2 mode {};
  if (ioctl(fd, TCGETS2, &mode) != 0) return false;
  mode.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  mode.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  mode.c_ispeed = baud;
  mode.c_ospeed = baud;
  return ioctl(fd, TCSETS2, &mode) == 0;
}

}  // namespace peliotre
