#pragma once
// The whole system's state: one object made of each subsystem's fixed-size
// records, passed by reference. Tests build a fresh one per case.
#include "common/file_slots.h"
#include "common/text_ops.h"
#include "common/timers.h"
#include "core/line_settings_text.h"
#include "core/options.h"
#include "dos/file_list.h"
#include "editors/line_input_field.h"
#include "editors/twelve_line_text.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "serial/log_capture.h"
#include "script/script.h"
#include "serial/serial_ports.h"
#include "transfer/transfer_state.h"

namespace peliotre {

struct System {
  explicit System(Platform& host)
      : platform(host), slots(host.files), screen(host.speaker, host.clock, options.beep_off, options.bright_background) {
    serial.hand_offs.log_byte = LogReceivedByte;  // the log and the program captures
    serial.hand_offs.program_restart = RestartSilence;  // a running program's received text
    serial.hand_offs.program_byte = CaptureReceived;
    serial.hand_offs.program_idle = CaptureNothing;
  }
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
  // Set when the operator confirmed the exit (or a program ended the
  // system); the main loop ends and the exit sequence runs.
  bool exit_requested = false;
  // The host's drawing of the screen: force draws now, otherwise at most
  // about 60 times a second. Not set on the test platform.
  void (*present)(System& system, bool force) = nullptr;
  // The host terminal behind present (and the child hand-over), owned by the
  // host session.
  void* host_context = nullptr;
  // Counts background steps, so tests see that every wait keeps them running.
  unsigned long background_steps = 0;
};

}  // namespace peliotre
