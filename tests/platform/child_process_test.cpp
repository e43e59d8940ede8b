#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace peliotre {
namespace {

TEST(PosixChildRunner, RunsTheCommandWithDefaultSignalsAndReportsItsEnd) {
  // As the running system does: SIGPIPE ignored in the parent.
  auto previous = std::signal(SIGPIPE, SIG_IGN);
  struct Case {
    const char* tail;
    int result;
  };
  const Case cases[] = {
      {"/C exit 3", 3},
      {" /c exit 0", 0},
      {"/C kill -PIPE $$; exit 3", 255},  // SIGPIPE ends the child as usual
      // The interpreter started: what its command returns is the exit code.
      {"/C exec /nonexistent/program 2>/dev/null", 127},
  };
  PosixChildRunner runner;
  for (const Case& c : cases) EXPECT_EQ(runner.Run("/bin/sh", c.tail), c.result) << c.tail;
  std::signal(SIGPIPE, previous);
}

TEST(PosixChildRunner, AnInterpreterThatCannotStartGivesTheDosErrorCode) {
  PosixChildRunner runner;
  EXPECT_EQ(runner.Run("/nonexistent/shell", ""), -dos_error::kFileNotFound);
  EXPECT_EQ(runner.Run("/nonexistent/shell", "/C true"), -dos_error::kFileNotFound);
  char plain[] = "/tmp/peliotre-not-executable-XXXXXX";
  int fd = mkstemp(plain);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(runner.Run(plain, "/C true"), -dos_error::kAccessDenied);
  unlink(plain);
}

}  // namespace
}  // namespace peliotre
