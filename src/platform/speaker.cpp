#include "platform/speaker.h"

#include <unistd.h>

namespace peliotre {

void TerminalBell::Beep() {
  if (!enabled_) return;
  static const char bell = '\a';
  // The bell goes straight to the terminal; a failed write only means silence.
  [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, &bell, 1);
}

}  // namespace peliotre
