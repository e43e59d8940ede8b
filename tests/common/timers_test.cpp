/*
 * Checks the pauses and timers against a TestClock, so the durations are exact and no test has to
 * wait in real time. The pauses move the clock on themselves, while the counter and timer tests
 * advance it by hand between polls. The counter goes by changes of the seconds value, the timer by
 * hundredths of silence.
 */
#include "common/timers.h"

#include <gtest/gtest.h>

namespace peliotre {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

TEST(ElapsedHundredths, WrapsFrom99To0) {
  // The hundredths go back to 0 after 99, so from 95 to 0 is 0 + 100 - 95 = 5.
  EXPECT_EQ(ElapsedHundredths(95, 0), 5);
  EXPECT_EQ(ElapsedHundredths(10, 16), 6);
}

TEST(ClockPause, ReturnsWhenMoreThanNHundredthsPassed) {
  TestClock clock;
  uint64_t start = clock.TotalMicros();
  ClockPause(clock, 6);
  uint64_t waited = clock.TotalMicros() - start;
  EXPECT_GT(waited, 60'000u);
  EXPECT_LE(waited, 80'000u);
}

TEST(TickPause, LastsTwentyPcTicks) {
  TestClock clock;
  uint64_t start_ticks = clock.Ticks();
  uint64_t start = clock.TotalMicros();
  TickPause(clock);
  EXPECT_EQ(clock.Ticks() - start_ticks, 20u);
  double seconds = static_cast<double>(clock.TotalMicros() - start) / 1e6;
  // The pause may begin just before a tick, so 20 tick changes guarantee only 19 full ticks.
  EXPECT_GT(seconds, 19 / kTicksPerSecond);
  EXPECT_LT(seconds, 1.12);
}

TEST(BusyLoop, ConvertsIterationsToTime) {
  TestClock clock;
  uint64_t start = clock.TotalMicros();
  BusyLoop(clock, 49999);
  // At ten iterations a microsecond this is 4,999.9, and the whole 5,000 is expected.
  EXPECT_EQ(clock.TotalMicros() - start, 5'000u);
}

TEST(SecondCounter, ExpiresAfterBetweenNMinusOneAndNSeconds) {
  for (int offset_ms : {0, 300, 999}) {
    TestClock clock;
    clock.Advance(milliseconds(offset_ms));
    SecondCounter counter;
    // Without the current second stored here, the first poll could take the difference for a
    // change and count one too many.
    counter.last_seconds = clock.TimeOfDay().second;
    StartSecondCounter(counter, 6);
    uint64_t start = clock.TotalMicros();
    bool expired = false;
    while (!expired) {
      clock.Advance(milliseconds(10));
      expired = PollSecondCounter(counter, clock).expired;
    }
    double seconds = static_cast<double>(clock.TotalMicros() - start) / 1e6;
    // The first of the six changes may come right after the start, leaving little more than five
    // full seconds; the upper bound allows one extra 10 ms poll step.
    EXPECT_GE(seconds, 5.0) << offset_ms;
    EXPECT_LE(seconds, 6.01) << offset_ms;
  }
}

TEST(SecondCounter, ReportsFourSecondsBeforeTheLimitAndExpiryOnLaterChanges) {
  TestClock clock;
  SecondCounter counter;
  counter.last_seconds = clock.TimeOfDay().second;
  StartSecondCounter(counter, 6);
  bool four_seen = false;
  int changes = 0;
  while (changes < 7) {
    clock.Advance(milliseconds(1000));
    SecondPoll poll = PollSecondCounter(counter, clock);
    ++changes;
    if (changes >= 4 && changes < 6) {
      EXPECT_TRUE(poll.four_seconds);
    }
    if (poll.four_seconds) four_seen = true;
    // Expiry is reported at the sixth change and again at the seventh, but not by polls in
    // between, so a caller has to act on the poll that returns it.
    EXPECT_EQ(poll.expired, changes >= 6) << changes;
  }
  EXPECT_TRUE(four_seen);
  // Without a change of the seconds value the flag reads 0 again.
  EXPECT_FALSE(PollSecondCounter(counter, clock).expired);
}

TEST(HundredthsTimer, LimitZeroExpiresAtOnce) {
  TestClock clock;
  HundredthsTimer timer;
  // Zero is a case of its own: no time has passed, so a test for exceeding the limit alone would
  // still say running.
  timer.limit = 0;
  EXPECT_EQ(PollHundredthsTimer(timer, clock), HundredthsTimer::kExpired);
}

TEST(HundredthsTimer, ExpiresWhenTheSilenceExceedsTheLimitAndStaysUntilReset) {
  TestClock clock;
  HundredthsTimer timer;
  timer.limit = 35;
  EXPECT_EQ(PollHundredthsTimer(timer, clock), HundredthsTimer::kRunning);
  // 350 ms is exactly 35 hundredths, which does not exceed the limit; the next 10 ms make it 36.
  clock.Advance(milliseconds(350));
  EXPECT_EQ(PollHundredthsTimer(timer, clock), HundredthsTimer::kRunning);
  clock.Advance(milliseconds(10));
  EXPECT_EQ(PollHundredthsTimer(timer, clock), HundredthsTimer::kExpired);
  clock.Advance(milliseconds(10));
  EXPECT_EQ(PollHundredthsTimer(timer, clock), HundredthsTimer::kExpired);
  ResetHundredthsTimer(timer);
  EXPECT_EQ(PollHundredthsTimer(timer, clock), HundredthsTimer::kRunning);
}

}  // namespace
}  // namespace peliotre
