#include "platform/speaker.h"

#include <unistd.h>

namespace peliotre {

void TerminalBell::Beep() {
  if (!enabled_) return;
  auto now = std::chrono::steady_clock::now();
  if (rung_ && now - last_rung_ < kToneLength) return;
  rung_ = true;
  last_rung_ = now;
  static const char bell = '\a';
  // The bell goes straight to the terminal; a failed write only means silence.
  [[maybe_unused]] ssize_t written = write(fd_, &bell, 1);
}

}  // namespace peliotre
