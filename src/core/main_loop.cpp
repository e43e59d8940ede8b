#include "core/main_loop.h"

#include "common/key_codes.h"
#include "common/termination.h"
#include "core/command_dispatch.h"
#include "core/options.h"
#include "core/system.h"
#include "editors/line_editor.h"
#include "script/interpreter.h"
#include "script/receive_text.h"
#include "serial/log_capture.h"
#include "serial/terminal_mode.h"
#include "serial/uart.h"
#include "transfer/binary_upload.h"
#include "transfer/transfer_common.h"
#include "ui/key_reader.h"
#include "ui/modal_wait.h"

namespace peliotre {
namespace {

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

// A step of the running transfer, then the transmitter kick of both ports.
void RunBackgroundStep(System& system) {
  if (system.transfer.receive_running) {
    BinaryDownloadStep(system);
  } else if (system.transfer.send_running) {
    BinaryUploadStep(system);
  }
  KickTransmitters(system);
}

// Nothing waits to be sent on a port that can send: bytes a program sent
// just before its end still leave before the run ends by itself.
bool TransmitDrained(const System& system) {
  for (const SerialPort& p : system.serial.port) {
    if (!p.present || p.device_lost || p.stopped || p.transmitter_state == TransmitterState::kCtsLow) continue;
    if (p.channel.transmit_count != 0) return false;
  }
  return true;
}

// The received bytes a modal wait takes over a live screen, as many as an
// idle turn takes; true when more are waiting.
bool TakeReceivedForWait(System& system) {
  ProcessReceiveRun(system, AnythingTimed(system) ? 1 : kReceiveRun);
  return ReceiveWaiting(system);
}

}  // namespace

bool RunEndsByItself(System& system) {
  switch (system.run.end_rule) {
    case EndRule::kNever: return false;
    case EndRule::kWhenIdleAndNoKeys:
      if (!NoMoreKeys(system)) return false;
      break;
    case EndRule::kWhenIdle: break;
  }
  return !AnythingTimed(system) && !system.script.state.run_request && TransmitDrained(system);
}

void ConnectSubsystems(System& system) {
  system.background_step = RunBackgroundStep;
  system.transfer_wants_turn = UploadWantsTurn;
  system.take_received = TakeReceivedForWait;
  ReceiveHandOffs& hand_offs = system.serial.hand_offs;
  hand_offs.log_byte = LogReceivedByte;
  hand_offs.logs = LogsReceivedBytes;
  hand_offs.program_restart = RestartSilence;  // a running program's received text
  hand_offs.program_byte = CaptureReceived;
  hand_offs.program_idle = CaptureNothing;
}

bool MainLoopTurn(System& system) {
  BackgroundStep(system);
  bool program_moved = StepProgram(system);
  StartRequestedProgram(system);
  if (LineEditorSendStep(system)) return true;  // typed keys wait until the line is sent
  uint8_t key = ReadKeyCode(system);
  if (key == 0) {
    // A byte taken now is seen by the program in the next turn, which must
    // come before the loop sleeps.
    bool takes_bytes = ReceiveWaiting(system);
    ProcessReceiveRun(system, AnythingTimed(system) ? 1 : kReceiveRun);
    return program_moved || takes_bytes || ReceiveWaiting(system) || UploadWantsTurn(system);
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
  bool woken = false;
  while (!system.exit_requested && !TerminationRequested()) {
    bool busy = MainLoopTurn(system);
    if (!busy && RunEndsByItself(system)) break;
    // A streaming line changes the screen every turn; looking at the clock
    // for the next frame every 64 turns is often enough. The first turn
    // after a sleep shows what woke it (a received byte, a key's echo) at
    // once, not after the turns that follow.
    if (system.present && (++turns % 64 == 0 || !busy || woken)) system.present(system, false);
    woken = !busy && !system.exit_requested;
    if (woken) system.platform.idle.Wait(IdleTimeoutMs(system));
  }
}

}  // namespace peliotre
