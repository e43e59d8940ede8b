#pragma once
// Time-outs and pauses, all measured on the DOS time of day.
#include <cstdint>

#include "platform/clock.h"

namespace peliotre {

// Counts changes of the clock's seconds value.
struct SecondCounter {
  uint8_t last_seconds = 0;
  uint8_t count = 0;
  uint8_t limit = 0;
  uint8_t expired = 0;
};

struct SecondPoll {
  bool expired = false;
  // At least 4 seconds counted while the limit is not reached (the transfer
  // and upload counters use it to re-send their prompt).
  bool four_seconds = false;
};

void StartSecondCounter(SecondCounter& counter, uint8_t limit);
SecondPoll PollSecondCounter(SecondCounter& counter, Clock& clock);

// Sums elapsed hundredths: measures the silence after the last received byte.
struct HundredthsTimer {
  enum State : uint8_t { kNotStarted = 0, kRunning = 1, kExpired = 2 };
  uint8_t state = kNotStarted;
  uint8_t last_hundredths = 0;
  uint16_t sum = 0;
  uint16_t limit = 0;
};

uint8_t PollHundredthsTimer(HundredthsTimer& timer, Clock& clock);
inline void ResetHundredthsTimer(HundredthsTimer& timer) { timer.state = HundredthsTimer::kNotStarted; }

// Hundredths passed from reading u to reading v, across the wrap from 99 to 0.
inline uint8_t ElapsedHundredths(uint8_t u, uint8_t v) {
  return v > u ? static_cast<uint8_t>(v - u) : static_cast<uint8_t>(100 - u + v);
}

// Returns when more than n hundredths of a second have passed.
void ClockPause(Clock& clock, uint8_t n);
// Returns when the PC clock has ticked once (1/18.2 s).
void SingleTickWait(Clock& clock);
// Twenty ticks: about 1.1 s.
void TickPause(Clock& clock);
// n + 1 iterations of the PC's busy loop, at 0.1 microsecond each.
void BusyLoop(Clock& clock, uint16_t n);

}  // namespace peliotre
