/*
 * Checks that TerminalBell merges beeps closer together than one tone and stays silent when
 * disabled, by giving it the write end of a pipe and counting the bytes that arrive.
 */
#include "platform/speaker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

namespace peliotre {
namespace {

class TerminalBellTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe2(fds_, O_NONBLOCK), 0); }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  // Reading drains the pipe, so each call counts only the bells since the last one. The pipe is
  // non-blocking: when it is empty, read fails at once and counts as 0 instead of hanging the
  // test.
  int BellsWritten() {
    char buffer[64];
    ssize_t n = read(fds_[0], buffer, sizeof buffer);
    return n < 0 ? 0 : static_cast<int>(n);
  }
  int fds_[2] = {-1, -1};
};

TEST_F(TerminalBellTest, BellsCloserThanTheToneSoundAsOne) {
  TerminalBell bell(true, fds_[1]);
  for (int i = 0; i < 20; ++i) bell.Beep();
  EXPECT_EQ(BellsWritten(), 1);
  std::this_thread::sleep_for(TerminalBell::kToneLength + std::chrono::milliseconds(10));
  bell.Beep();
  EXPECT_EQ(BellsWritten(), 1);
}

TEST_F(TerminalBellTest, DisabledBellWritesNothing) {
  TerminalBell bell(false, fds_[1]);
  bell.Beep();
  EXPECT_EQ(BellsWritten(), 0);
}

}  // namespace
}  // namespace peliotre
