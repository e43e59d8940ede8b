#include "ui/modal_wait.h"

#include "common/key_codes.h"
#include "common/termination.h"
#include "common/timers.h"
#include "core/system.h"
#include "ui/key_reader.h"

namespace peliotre {

bool BackgroundStep(System& system, ReceivedBytes received) {
  ++system.background_steps;
  if (system.background_step) system.background_step(system);
  bool again = system.transfer_wants_turn && system.transfer_wants_turn(system);
  if (received == ReceivedBytes::kTaken && system.take_received && system.take_received(system)) again = true;
  return again;
}

bool AnythingTimed(const System& system) {
  return system.options.program_running || system.transfer.Runs();
}

int IdleTimeoutMs(System& system) {
  Clock& clock = system.platform.clock;
  switch (clock.TakeDue()) {
    case Clock::Due::kNextSecond:
      // The hundredths are whole: this lands at or just after the change.
      return 10 * (100 - clock.TimeOfDay().hundredths);
    case Clock::Due::kNextHundredth:
      return 10;
    case Clock::Due::kNothing:
      break;
  }
  // A program or transfer that looked at no timer this turn keeps the
  // hundredth it always had: what it waits for may come without a wake-up.
  return AnythingTimed(system) ? 10 : -1;
}

void ModalSleep(System& system, int longest_ms) {
  int timeout_ms = IdleTimeoutMs(system);
  if (longest_ms >= 0 && (timeout_ms < 0 || longest_ms < timeout_ms)) timeout_ms = longest_ms;
  system.platform.idle.Wait(timeout_ms);
}

uint8_t WaitForKeyCode(System& system, ReceivedBytes received) {
  while (true) {
    bool again = BackgroundStep(system, received);
    // Keys piling up must not hold the exit back: the dialog ends as by ESC.
    if (StopForTermination(system)) return key::kEscape;
    uint8_t key = ReadKeyCode(system);
    if (key != 0) return key;
    // Nobody is left to answer: the wait ends as the operator's ESC would.
    if (NoMoreKeys(system)) return key::kEscape;
    if (!again) ModalSleep(system);
  }
}

void TickPause(System& system) {
  if (system.present) system.present(system, true);
  TickPause(system.platform.clock);
}

}  // namespace peliotre
