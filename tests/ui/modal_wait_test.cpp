// The pauses that hold a message for the operator draw the screen before
// they wait: without that the message is gone before it was ever shown.
#include <gtest/gtest.h>

#include "support/test_platform.h"
#include "ui/modal_wait.h"

namespace peliotre {
namespace {

struct Drawing {
  int frames = 0;
  uint64_t drawn_at = 0;
};
Drawing drawing;

TEST(OperatorPause, DrawsBeforeItWaits) {
  testing::TestSystem system;
  drawing = {};
  system->present = [](System& s, bool force) {
    EXPECT_TRUE(force);
    ++drawing.frames;
    drawing.drawn_at = static_cast<TestClock&>(s.platform.clock).TotalMicros();
  };
  uint64_t start = system.host.clock.TotalMicros();
  TickPause(*system);
  EXPECT_EQ(drawing.frames, 1);
  EXPECT_EQ(drawing.drawn_at, start);
  EXPECT_GT(system.host.clock.TotalMicros() - start, 1'000'000u);
}

}  // namespace
}  // namespace peliotre
