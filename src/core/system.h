#pragma once
// The whole system's state: one object made of each subsystem's fixed-size
// records, passed by reference. Tests build a fresh one per case.
#include "common/file_slots.h"
#include "common/run_record.h"
#include "common/text_ops.h"
#include "common/timers.h"
#include "core/options.h"
#include "dos/dos_shell_state.h"
#include "editors/line_editor_state.h"
#include "editors/twelve_line_text.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "script/script.h"
#include "serial/line_settings_work.h"
#include "serial/log_capture_state.h"
#include "serial/serial_ports.h"
#include "transfer/transfer_state.h"
#include "ui/file_selection.h"
#include "ui/key_reader.h"
#include "ui/key_reader_state.h"
#include "ui/line_input_state.h"

namespace peliotre {

struct System {
  explicit System(Platform& host)
      : platform(host), slots(host.files), screen(host.speaker, host.clock, options.beep_off, options.bright_background) {}
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  Platform& platform;
  Options options;
  StartupOptions startup;
  FileSlots slots;
  NumberText number_text;
  Screen screen;
  SerialPorts serial;
  TwelveLineText twelve_lines;
  LineSettingsWork line_work;
  LineInput line_input;
  FileSelection file_selection;
  LogCapture log;
  TransferState transfer;
  Script script;
  OneLineEditor line_editor;
  DosShellState dos;
  KeyReaderState keys;
  RunRecord run;
  // Set when the operator confirmed the exit (or a program ended the
  // system); the main loop ends and the exit sequence runs.
  bool exit_requested = false;
  // The host's drawing of the screen: force draws now, otherwise at most
  // about 60 times a second. Not set on the test platform.
  void (*present)(System& system, bool force) = nullptr;
  // The host terminal behind present (and the child hand-over), owned by the
  // host session.
  void* host_context = nullptr;
  // Lends the host terminal to a child program and takes it back; not set
  // on the test platform, where the child draws nothing.
  void (*hand_terminal)(System& system, TerminalHandOver step) = nullptr;
  // RESET: after the orderly exit the host starts PELIOTRE again.
  bool restart_requested = false;
  // The main loop's background step (a transfer step, the transmitter
  // kick), which every modal wait runs; installed by ConnectSubsystems, so
  // that the layers below the main loop reach it without calling up.
  void (*background_step)(System& system) = nullptr;
  // Whether the transfer wants another turn at once: its send has a block
  // to hand out and the transmit ring has room. A wait that asks this sleeps
  // only when the answer is no, as the main loop does.
  bool (*transfer_wants_turn)(const System& system) = nullptr;
  // Takes received bytes as a main-loop turn does (the repeater, the log,
  // the live screen); true when more are waiting. For the waits that keep
  // the live screen going under them.
  bool (*take_received)(System& system) = nullptr;
  // Counts background steps, so tests see that every wait keeps them running.
  unsigned long background_steps = 0;
};

}  // namespace peliotre
