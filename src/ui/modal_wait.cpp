#include "ui/modal_wait.h"

#include "common/key_codes.h"
#include "common/termination.h"
#include "common/timers.h"
#include "core/system.h"
#include "ui/key_reader.h"

namespace peliotre {

void BackgroundStep(System& system) {
  ++system.background_steps;
  if (system.background_step) system.background_step(system);
}

bool AnythingTimed(const System& system) {
  return system.options.program_running || system.transfer.Runs();
}

uint8_t WaitForKeyCode(System& system) {
  while (true) {
    BackgroundStep(system);
    // Keys piling up must not hold the exit back: the dialog ends as by ESC.
    if (StopForTermination(system)) return key::kEscape;
    uint8_t key = ReadKeyCode(system);
    if (key != 0) return key;
    system.platform.idle.Wait(AnythingTimed(system) ? 10 : -1);
  }
}

void TickPause(System& system) {
  if (system.present) system.present(system, true);
  TickPause(system.platform.clock);
}

}  // namespace peliotre
