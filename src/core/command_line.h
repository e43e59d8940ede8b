#pragma once
// The command line: options of the Linux program and the DOS command tail.
#include <string>

#include "common/version.h"
#include "script/program_tools.h"

namespace peliotre {


struct CommandLine {
  std::string com_device[2];  // empty: from the environment, else the default
  bool headless = false;
  std::string screen_dump;
  // The PROGRAM words joined by blanks and ended by CR, as DOS hands its tail.
  std::string command_tail = "\r";
  std::string check_program;    // --check NAME
  std::string compile_program;  // --compile NAME
  bool help = false;
  bool version = false;
};

// false with a message in *error for a command line that cannot be used.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine* line, std::string* error);
const char* UsageText();
}  // namespace peliotre
