#pragma once
// The whole system's state: one object made of each subsystem's fixed-size
// records, passed by reference. Tests build a fresh one per case.
#include "common/file_slots.h"
#include "common/text_ops.h"
#include "common/timers.h"
#include "core/options.h"
#include "editors/twelve_line_text.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "script/script.h"
#include "serial/serial_ports.h"
#include "transfer/transfer_state.h"

namespace peliotre {

struct System {
  explicit System(Platform& host) : platform(host), slots(host.files) {}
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
  TransferState transfer;
  Script script;
  // Set by the orderly exit or a termination signal; the main loop ends.
  bool exit_requested = false;
};

}  // namespace peliotre
