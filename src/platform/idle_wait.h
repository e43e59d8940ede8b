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
  // An input the sleeping main thread reads itself once it wakes (a device,
  // the terminal), where a reader thread would otherwise read it and then
  // wake the main thread: watched for readability, never read by the wait.
  virtual void WatchInput(int) {}
  virtual void UnwatchInput(int) {}
  // The poll events an input watched with WatchInput showed at the end of
  // the last wait (0: none, or not watched).
  virtual short InputEvents(int) const { return 0; }
};

class PollIdleWaiter final : public IdleWaiter {
 public:
  void Wait(int timeout_ms) override;
  void Watch(int fd) override;
  void Unwatch(int fd) override;
  void WatchInput(int fd) override;
  void UnwatchInput(int fd) override;
  short InputEvents(int fd) const override;

 private:
  // Both ports and the terminal; fixed, since inputs come and go around
  // every sleep.
  static constexpr int kInputRoom = 4;
  struct Input {
    int fd;
    short events;
  };
  std::vector<int> fds_;
  Input inputs_[kInputRoom]{};
  int input_count_ = 0;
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
