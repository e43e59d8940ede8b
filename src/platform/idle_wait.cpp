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

void PollIdleWaiter::WatchInput(int fd) {
  if (fd < 0 || input_count_ == kInputRoom) return;
  inputs_[input_count_++] = Input{fd, 0};
}

void PollIdleWaiter::UnwatchInput(int fd) {
  for (int i = 0; i < input_count_; ++i) {
    if (inputs_[i].fd != fd) continue;
    inputs_[i] = inputs_[--input_count_];
    return;
  }
}

short PollIdleWaiter::InputEvents(int fd) const {
  for (int i = 0; i < input_count_; ++i) {
    if (inputs_[i].fd == fd) return inputs_[i].events;
  }
  return 0;
}

void PollIdleWaiter::Wait(int timeout_ms) {
  constexpr nfds_t kRoom = 16;
  pollfd fds[kRoom + kInputRoom];
  nfds_t count = 0;
  for (int fd : fds_) {
    if (count == kRoom) break;
    fds[count++] = pollfd{fd, POLLIN, 0};
  }
  nfds_t wake_count = count;
  for (int i = 0; i < input_count_; ++i) fds[count++] = pollfd{inputs_[i].fd, POLLIN, 0};
  int ready = poll(fds, count, timeout_ms);
  for (int i = 0; i < input_count_; ++i) inputs_[i].events = ready > 0 ? fds[wake_count + i].revents : 0;
  if (ready <= 0) return;
  for (nfds_t i = 0; i < wake_count; ++i) {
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
