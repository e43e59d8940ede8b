#include "common/termination.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>

namespace peliotre {
namespace {

// Signal handlers can reach nothing but globals.
std::atomic<bool> termination_requested{false};
std::atomic<int> termination_signal{0};
int termination_wake_fd = -1;
OrderlyExit orderly_exit = nullptr;
bool exit_running = false;

void OnTerminationSignal(int signal_number) {
  int none = 0;
  termination_signal.compare_exchange_strong(none, signal_number);  // the first signal is the reason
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
  // A vanished peer or terminal, or a file at its size limit, must not kill
  // the program mid-write: the write fails and is handled like a full disk.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

bool TerminationRequested() { return termination_requested.load(); }
int TerminationSignal() { return termination_signal.load(); }

void SetOrderlyExit(OrderlyExit exit) { orderly_exit = exit; }

bool StopForTermination(System& system) {
  if (!termination_requested.load()) return false;
  if (orderly_exit != nullptr && !exit_running) {
    exit_running = true;  // the exit's own waits must not start it again
    orderly_exit(system);
  }
  return true;
}

void RequestTermination() { termination_requested.store(true); }
void ClearTerminationRequest() {
  termination_requested.store(false);
  termination_signal.store(0);
  exit_running = false;
}

}  // namespace peliotre
