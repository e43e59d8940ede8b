#pragma once
// How a run is going to end: what the host session needs to give the exit
// status, the stderr notices of a run without a screen and the failure
// report. Data only; each subsystem fills in its part.
#include <cstdint>

namespace peliotre {

// When the main loop ends by itself.
enum class EndRule : uint8_t {
  kNever,              // only the operator, a program or a signal end the run
  kWhenIdleAndNoKeys,  // headless: no program, no transfer, and the keys have ended
  kWhenIdle,           // --exit-when-done: no program and no transfer
};

// How the last program stopped.
enum class ProgramStop : uint8_t {
  kNone,        // no program ran
  kEnded,       // END, or its last line was run
  kError,       // a command error: " error!! "
  kLoadFailed,  // the loader refused the program or could not read it
};

struct RunRecord {
  EndRule end_rule = EndRule::kNever;
  // false: no screen shows the bottom row, so its notices go to stderr.
  bool screen_shown = true;
  ProgramStop program_stop = ProgramStop::kNone;
  bool closed_by_program = false;  // CLOSE (or RESET) ended the run
  char stop_message[160] = "";     // what the stop said, one line
  char stop_file[64] = "";         // the program's file name
  bool stop_line_known = false;    // a command was running when it stopped
  uint16_t stop_command = 0;       // its index among the program's commands
  uint16_t stop_source_line = 0;   // 1-based line of the file; 0: not known
  char stop_source[160] = "";      // that line's text
  // A port the command line named whose device did not open, with why.
  bool port_failed[2] = {};
  char port_failure[2][400] = {};  // room for the whole path and reason
};

}  // namespace peliotre
