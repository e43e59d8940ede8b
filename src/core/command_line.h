#pragma once
// The command line: options of the Linux program and the DOS command tail.
#include <string>

#include "common/version.h"
#include "screen/history_ring.h"
#include "script/program_tools.h"

namespace peliotre {


struct CommandLine {
  std::string com_device[2];  // empty: from the environment, else the default
  std::string line_spec[2];   // --line1, --line2; empty: the stored settings
  std::string com1_rate;      // -b, after --line1
  bool no_dtr = false;        // DTR and RTS kept low at open and when settings are applied
  bool no_rts = false;
  bool rs485 = false;         // the kernel's RS-485 mode, RTS this long before and after sending
  uint16_t rs485_before_ms = 0;
  uint16_t rs485_after_ms = 0;
  bool list = false;          // --list: the serial devices present
  bool headless = false;
  std::string screen_dump;
  // The PROGRAM words joined by blanks and ended by CR, as DOS hands its tail.
  std::string command_tail = "\r";
  std::string check_program;    // --check NAME
  std::string compile_program;  // --compile NAME
  int history_rows = kDefaultHistoryRows;  // --history N
  std::string history_text;                // the word given, checked by the parser
  std::string imap_text, omap_text;  // --imap LIST, --omap LIST
  uint8_t input_map = 0, output_map = 0;
  bool hex = false;  // --hex
  std::string timestamps;            // --timestamps FILE
  std::string record;                // --record FILE
  std::string tap;                   // --tap FILE
  std::string send_command, receive_command;  // --send-cmd, --receive-cmd
  std::string show_timestamps[2];    // --show-timestamps LOG FILE
  bool help = false;
  bool version = false;

  // Unattended runs: when the run ends by itself and how it says so.
  bool keep_running = false;        // --keep-running: headless, never end by itself
  bool exit_when_done = false;      // --exit-when-done: end once no program runs
  std::string exit_status_memory;   // --exit-status NAME
  std::string failure_report;       // --failure-report FILE
  bool restarted = false;           // started again by RESET: a missing start-up program is no error
};

// false with a message in *error for a command line that cannot be used.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine* line, std::string* error);
const char* UsageText();
}  // namespace peliotre
