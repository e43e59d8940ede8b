/*
 * Checks that the idle wait treats its two kinds of descriptor differently: a wake-up is drained
 * by the wait, while an input is only reported through InputEvents and keeps its bytes for its
 * reader. Where a wake is expected, the descriptor is written before Wait is called, so no second
 * thread is needed.
 */
#include "platform/idle_wait.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace peliotre {
namespace {

// Pipes standing for a device and a wake-up descriptor, closed at the end.
class PollIdleWaiterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(input_), 0);
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE(wake_, 0);
  }
  void TearDown() override {
    close(input_[0]);
    close(input_[1]);
    close(wake_);
  }
  bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
  }
  // The -1 marks a descriptor not yet open. TearDown also runs after a failed SetUp, and closing
  // -1 does nothing.
  int input_[2] = {-1, -1};
  int wake_ = -1;
  PollIdleWaiter waiter_;
};

TEST_F(PollIdleWaiterTest, AnInputWakesTheSleepAndKeepsItsBytesForItsReader) {
  waiter_.Watch(wake_);
  waiter_.WatchInput(input_[0]);
  ASSERT_EQ(write(input_[1], "ab", 2), 2);
  waiter_.Wait(2000);
  EXPECT_TRUE(waiter_.InputEvents(input_[0]) & POLLIN);
  char got[2];
  ASSERT_EQ(read(input_[0], got, 2), 2);  // nothing was taken by the wait
  EXPECT_EQ(std::string(got, 2), "ab");
}

TEST_F(PollIdleWaiterTest, AWakeUpLeavesTheInputQuietAndIsDrained) {
  waiter_.Watch(wake_);
  waiter_.WatchInput(input_[0]);
  uint64_t one = 1;
  ASSERT_EQ(write(wake_, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  waiter_.Wait(2000);
  EXPECT_EQ(waiter_.InputEvents(input_[0]), 0);
  EXPECT_FALSE(Readable(wake_));
}

TEST_F(PollIdleWaiterTest, AnInputNoLongerWatchedNeitherWakesNorReports) {
  waiter_.WatchInput(input_[0]);
  waiter_.UnwatchInput(input_[0]);
  ASSERT_EQ(write(input_[1], "a", 1), 1);
  // Nothing is watched any more, so the byte already in the pipe cannot end this wait.
  waiter_.Wait(20);
  EXPECT_EQ(waiter_.InputEvents(input_[0]), 0);
  EXPECT_TRUE(Readable(input_[0]));
}

}  // namespace
}  // namespace peliotre
