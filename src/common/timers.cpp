/*
 * Offers two kinds of timing on one Clock: counters polled from a caller's loop, which return at
 * once and name through Want the change they need next, and pauses that sleep until the clock has
 * moved far enough. The counters' state lives in the caller's struct, so each wait needs its own.
 */
#include "common/timers.h"


namespace peliotre {

using std::chrono::microseconds;

void StartSecondCounter(SecondCounter& counter, uint8_t limit) {
  counter.count = 0;
  counter.expired = 0;
  counter.limit = limit;
}

SecondPoll PollSecondCounter(SecondCounter& counter, Clock& clock) {
  uint8_t seconds = clock.TimeOfDay().second;
  if (seconds == counter.last_seconds) {
    // Expiry is reported only by a poll that sees the second change; a poll within the same second
    // clears it again.
    counter.expired = 0;
    clock.Want(Clock::Due::kNextSecond);
    return {};
  }
  counter.last_seconds = seconds;
  ++counter.count;
  SecondPoll poll;
  if (counter.count >= counter.limit) counter.expired = 1;
  if (!counter.expired) clock.Want(Clock::Due::kNextSecond);
  poll.expired = counter.expired != 0;
  // With limit 10 this holds at counts 4 to 9, at each new second.
  poll.four_seconds = counter.count >= 4 && counter.count < counter.limit;
  return poll;
}

uint8_t PollHundredthsTimer(HundredthsTimer& timer, Clock& clock) {
  if (timer.limit == 0) {
    timer.state = HundredthsTimer::kExpired;
  } else if (timer.state == HundredthsTimer::kNotStarted) {
    timer.last_hundredths = clock.TimeOfDay().hundredths;
    timer.sum = 0;
    timer.state = HundredthsTimer::kRunning;
  } else if (timer.state == HundredthsTimer::kRunning) {
    uint8_t now = clock.TimeOfDay().hundredths;
    if (now != timer.last_hundredths) {
      // Only the hundredths are compared, so 95 to 5 adds 10, and whole seconds between two polls
      // go uncounted.
      timer.sum = static_cast<uint16_t>(timer.sum + ElapsedHundredths(timer.last_hundredths, now));
      timer.last_hundredths = now;
      if (timer.sum > timer.limit) timer.state = HundredthsTimer::kExpired;
    }
  }
  if (timer.state == HundredthsTimer::kRunning) clock.Want(Clock::Due::kNextHundredth);
  return timer.state;
}

void ClockPause(Clock& clock, uint8_t n) {
  uint8_t last = clock.TimeOfDay().hundredths;
  unsigned sum = 0;
  // With n = 5 the first sleep is 60 ms; if the clock then shows 4 hundredths, 20 ms follow.
  while (sum <= n) {
    // Sleep for the rest of the pause instead of spinning; the clock decides.
    clock.Sleep(microseconds((n + 1 - sum) * 10'000u));
    uint8_t now = clock.TimeOfDay().hundredths;
    if (now != last) {
      sum += ElapsedHundredths(last, now);
      last = now;
    }
  }
}

void SingleTickWait(Clock& clock) {
  // The wait ends at the next tick, so one begun in mid-tick is shorter than a full tick.
  uint64_t start = clock.Ticks();
  while (clock.Ticks() == start) clock.Sleep(microseconds(2'000));
}

void TickPause(Clock& clock) {
  for (int i = 0; i < 20; ++i) SingleTickWait(clock);
}

void BusyLoop(Clock& clock, uint16_t n) {
  // 0.1 us per iteration: pacing count 250 is 25 us, 50000 iterations 5 ms.
  clock.Sleep(microseconds((uint32_t{n} + 1) / 10));
}

}  // namespace peliotre
