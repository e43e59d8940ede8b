#include "platform/idle_wait.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/clock.h"

namespace peliotre {

void PollIdleWaiter::Watch(int fd) {
  if (fd >= 0 && std::find(fds_.begin(), fds_.end(), fd) == fds_.end()) fds_.push_back(fd);
}

void PollIdleWaiter::Unwatch(int fd) { fds_.erase(std::remove(fds_.begin(), fds_.end(), fd), fds_.end()); }

void PollIdleWaiter::Wait(int timeout_ms) {
  pollfd fds[16];
  nfds_t count = 0;
  for (int fd : fds_) {
    if (count == 16) break;
    fds[count++] = pollfd{fd, POLLIN, 0};
  }
  int ready = poll(fds, count, timeout_ms);
  if (ready <= 0) return;
  for (nfds_t i = 0; i < count; ++i) {
    if (!(fds[i].revents & POLLIN)) continue;
    // Every watched descriptor is an eventfd: reading resets it.
    uint64_t value;
    [[maybe_unused]] ssize_t n = read(fds[i].fd, &value, sizeof value);
  }
}

void ClockIdleWaiter::Wait(int timeout_ms) {
  ++waits;
  if (timeout_ms >= 0) ++timed_waits;
  // In slices of at most 10 ms: the lines' handler, which the test's clock
  // runs on each move, keeps going through a long sleep as a thread would.
  for (int left = timeout_ms < 0 ? 10 : timeout_ms; left > 0; left -= 10) {
    clock_.Sleep(std::chrono::milliseconds(left < 10 ? left : 10));
  }
}

}  // namespace peliotre
