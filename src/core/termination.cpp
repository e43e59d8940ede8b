#include "core/termination.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>

namespace peliotre {
namespace {

// Signal handlers can reach nothing but globals.
std::atomic<bool> termination_requested{false};
int termination_wake_fd = -1;

void OnTerminationSignal(int) {
  termination_requested.store(true);
  if (termination_wake_fd >= 0) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(termination_wake_fd, &one, sizeof one);
  }
}

}  // namespace

void InstallTerminationHandlers(int wake_fd) {
  termination_wake_fd = wake_fd;
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal_number, &action, nullptr);
  // A vanished peer or terminal must not kill the program mid-write.
  signal(SIGPIPE, SIG_IGN);
}

bool TerminationRequested() { return termination_requested.load(); }

}  // namespace peliotre
