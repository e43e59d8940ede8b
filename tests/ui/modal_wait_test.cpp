// The pauses that hold a message for the operator draw the screen before
// they wait: without that the message is gone before it was ever shown.
#include <gtest/gtest.h>

#include "common/key_codes.h"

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


// The key wait sleeps only when nothing wants another turn at once: not
// while the transfer has a block to hand out, nor, for a wait that takes the
// received bytes, while some still wait. The key comes after the fifth step.
struct TurnCase {
  const char* name;
  bool transfer_wants;
  bool bytes_waiting;
  ReceivedBytes received;
  int sleeps;  // idle sleeps before the key
};

void PrintTo(const TurnCase& c, std::ostream* out) { *out << c.name; }

struct Turns {
  static inline const TurnCase* current = nullptr;
  static inline int steps = 0;
  static inline int taken = 0;
  static void Step(System& system) {
    if (++steps == 5) static_cast<testing::TestSystem*>(system.host_context)->host.keyboard.TypeText("k");
  }
  static bool TransferWants(const System&) { return current->transfer_wants; }
  static bool Take(System&) {
    ++taken;
    return current->bytes_waiting;
  }
};

class KeyWaitTurns : public ::testing::TestWithParam<TurnCase> {};

TEST_P(KeyWaitTurns, SleepsOnlyWhenNothingWantsATurn) {
  const TurnCase& c = GetParam();
  testing::TestSystem system;
  system->host_context = &system;
  Turns::current = &c;
  Turns::steps = 0;
  Turns::taken = 0;
  system->background_step = Turns::Step;
  system->transfer_wants_turn = Turns::TransferWants;
  system->take_received = Turns::Take;
  EXPECT_EQ(WaitForKeyCode(*system, c.received), 'k');
  EXPECT_EQ(system.host.idle.waits, c.sleeps);
  EXPECT_EQ(Turns::taken, c.received == ReceivedBytes::kTaken ? 5 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyWaitTurns,
    ::testing::Values(TurnCase{"NothingToDo", false, false, ReceivedBytes::kLeft, 4},
                      TurnCase{"TransferWantsATurn", true, false, ReceivedBytes::kLeft, 0},
                      TurnCase{"BytesWaitingButLeft", false, true, ReceivedBytes::kLeft, 4},
                      TurnCase{"BytesWaitingAndTaken", false, true, ReceivedBytes::kTaken, 0},
                      TurnCase{"NoBytesLeftToTake", false, false, ReceivedBytes::kTaken, 4}),
    [](const ::testing::TestParamInfo<TurnCase>& case_info) { return std::string(case_info.param.name); });

// The sleep goes no further than the caller's limit, nor than the moment
// the clock was asked for.
TEST(ModalSleep, SleepsToTheSoonerOfItsLimitAndTheClocksMoment) {
  struct Case {
    const char* name;
    bool wants_hundredth;
    int longest_ms;
    uint64_t slept_us;
  } cases[] = {
      {"limit_only", false, 40, 40'000},
      {"hundredth_before_the_limit", true, 40, 10'000},
      {"no_limit_no_moment_sleeps_the_test_slice", false, -1, 10'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestSystem system;
    if (c.wants_hundredth) system.host.clock.Want(Clock::Due::kNextHundredth);
    uint64_t start = system.host.clock.TotalMicros();
    ModalSleep(*system, c.longest_ms);
    EXPECT_EQ(system.host.clock.TotalMicros() - start, c.slept_us);
  }
}

}  // namespace
}  // namespace peliotre
