#include "core/main_loop.h"
#include "core/system.h"

int main() {
  peliotre::SystemClock clock;
  peliotre::HostKeyboard keyboard(0);
  peliotre::TerminalBell bell(true);
  peliotre::DosFiles files;
  peliotre::PollIdleWaiter idle;
  peliotre::PosixChildRunner child;
  peliotre::Platform platform{clock, keyboard, bell, files, idle, child};
  peliotre::System system(platform);
  (void)system;
  return 0;
}
