#include "core/main_loop.h"

#include "core/system.h"
#include "script/interpreter.h"
#include "serial/terminal_mode.h"
#include "serial/uart.h"

namespace peliotre {

void BackgroundStep(System& system) {
  ++system.background_steps;
  KickTransmitters(system);
}

bool MainLoopTurn(System& system) {
  BackgroundStep(system);
  if (system.options.program_running) InterpreterStep(system);
  uint8_t key = ReadKeyCode(system);
  if (key == 0) {
    if (system.options.receive_select != 1) ProcessReceive(system, 0);
    if (system.options.receive_select != 2) ProcessReceive(system, 1);
    return false;
  }
  HandTypedKey(system, key);
  return true;
}

void RunMainLoop(System& system) {
  while (!system.exit_requested) {
    if (!MainLoopTurn(system)) system.platform.idle.Wait(system.options.program_running ? 10 : -1);
  }
}

}  // namespace peliotre
