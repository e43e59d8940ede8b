#include "core/main_loop.h"

#include "common/key_codes.h"
#include "core/command_dispatch.h"
#include "core/options.h"
#include "core/system.h"
#include "core/termination.h"
#include "editors/line_editor.h"
#include "script/interpreter.h"
#include "serial/terminal_mode.h"
#include "serial/uart.h"
#include "transfer/binary_upload.h"
#include "transfer/transfer_common.h"

namespace peliotre {
namespace {

// While anything counts time the loop wakes every 10 ms, so 1/100 s
// time-outs stay exact; otherwise it sleeps until a key or a byte comes.
bool AnythingTimed(const System& system) {
  return system.options.program_running || system.transfer.Runs();
}

// Received bytes one turn takes of each port while nothing counts time: a
// run spares the turn's other steps for each byte, and stays short enough
// that a typed key waits for no more than a few hundred bytes.
constexpr int kReceiveRun = 256;

// One interpreter step; true when a command finished, false when it waits
// to be called again next turn.
bool StepProgram(System& system) {
  if (!system.options.program_running) return false;
  InterpreterStep(system);
  return system.script.state.current_command == 0;
}

}  // namespace

void BackgroundStep(System& system) {
  ++system.background_steps;
  if (system.transfer.receive_running) {
    BinaryDownloadStep(system);
  } else if (system.transfer.send_running) {
    BinaryUploadStep(system);
  }
  KickTransmitters(system);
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

bool MainLoopTurn(System& system) {
  BackgroundStep(system);
  bool program_moved = StepProgram(system);
  StartRequestedProgram(system);
  if (LineEditorSendStep(system)) return true;  // typed keys wait until the line is sent
  uint8_t key = ReadKeyCode(system);
  if (key == 0) {
    ProcessReceiveRun(system, AnythingTimed(system) ? 1 : kReceiveRun);
    return program_moved || ReceiveWaiting(system) || UploadWantsTurn(system);
  }
  if (key == key::kCommandPrefix) {
    RunCommandDispatch(system);
  } else if (system.options.line_editor_open) {
    LineEditorKey(system, key);
  } else {
    system.options.last_key = key;
    system.options.key_hit = true;
    HandTypedKey(system, key);
  }
  return true;
}

void RunMainLoop(System& system) {
  unsigned turns = 0;
  while (!system.exit_requested && !TerminationRequested()) {
    bool busy = MainLoopTurn(system);
    // A streaming line changes the screen every turn; looking at the clock
    // for the next frame every 64 turns is often enough.
    if (system.present && (++turns % 64 == 0 || !busy)) system.present(system, false);
    if (!busy && !system.exit_requested) system.platform.idle.Wait(AnythingTimed(system) ? 10 : -1);
  }
}

}  // namespace peliotre
