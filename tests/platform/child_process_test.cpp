#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <csignal>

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
      {"/C exec /nonexistent/program 2>/dev/null", -1},
  };
  PosixChildRunner runner;
  for (const Case& c : cases) EXPECT_EQ(runner.Run("/bin/sh", c.tail), c.result) << c.tail;
  std::signal(SIGPIPE, previous);
}

}  // namespace
}  // namespace peliotre
