#pragma once
// The DOS shell: the command interpreter started interactively or for one
// command line, with the terminal lent to it, and the " DOS" list.
#include <cstdint>

namespace peliotre {

struct System;

// Run modes: bit 1 releases the ports while the child runs, bit 2 waits
// for a key afterwards.
namespace run_mode {
inline constexpr uint8_t kKeepPorts = 0;
inline constexpr uint8_t kReleasePorts = 1;
inline constexpr uint8_t kKeyWait = 2;
inline constexpr uint8_t kReleasePortsKeyWait = 3;
}  // namespace run_mode

// After a command line: the child's output stays readable until a key.
inline constexpr char kKeyWaitPrompt[] = "\r\nPlease push some keys that return to PELIOTRE";

inline constexpr unsigned kDosEntryCount = 5;
inline constexpr unsigned kDosEntrySize = 40;
// A DOS list entry's tail ("/C", a blank and the line) must stay below this.
inline constexpr unsigned kDosTailLimit = 44;

struct DosShellState {
  // The child's exit code, kept as DOS keeps it; no command reads it.
  uint16_t child_return_code = 0;
};

// Runs the interpreter of the start-up setting with the command line
// (empty: interactive) in the run mode. The screen saved by the caller is
// restored afterwards. Returns 0, or the DOS error code shown as a digit
// when the interpreter did not start.
// Command N (F10): the shell menu, a chosen command or the shell itself
// run with the host terminal handed over.
void CommandDos(System& system);
uint8_t RunCommandInterpreter(System& system, const char* command_line, uint8_t mode);

}  // namespace peliotre
