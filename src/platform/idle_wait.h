#pragma once
// How the main loop sleeps when a turn found nothing to do.
#include <vector>

namespace peliotre {

class Clock;

class IdleWaiter {
 public:
  virtual ~IdleWaiter() = default;
  // Sleeps until one of the watched descriptors is readable or timeout_ms
  // passed (-1: no time limit). Wake-up descriptors that fired are drained.
  virtual void Wait(int timeout_ms) = 0;
  virtual void Watch(int fd) = 0;
  virtual void Unwatch(int fd) = 0;
};

class PollIdleWaiter final : public IdleWaiter {
 public:
  void Wait(int timeout_ms) override;
  void Watch(int fd) override;
  void Unwatch(int fd) override;

 private:
  std::vector<int> fds_;
};

// Tests: waiting moves the test clock by the timeout (10 ms when unlimited),
// 10 ms at a time.
class ClockIdleWaiter final : public IdleWaiter {
 public:
  explicit ClockIdleWaiter(Clock& clock) : clock_(clock) {}
  void Wait(int timeout_ms) override;
  void Watch(int) override {}
  void Unwatch(int) override {}
  int waits = 0;
  int timed_waits = 0;  // the waits that had a time limit of their own

 private:
  Clock& clock_;
};

}  // namespace peliotre
