#pragma once
// The DOS shell: the command interpreter started interactively or for one
// command line, with the terminal lent to it, and the " DOS" list.
#include <cstdint>

#include "dos/dos_shell_state.h"

namespace peliotre {

struct System;

// Runs the interpreter of the start-up setting with the command line
// (empty: interactive) in the run mode. The screen saved by the caller is
// restored afterwards. Returns 0, or the DOS error code shown as a digit
// when the interpreter did not start.
// Command N (F10): the shell menu, a chosen command or the shell itself
// run with the host terminal handed over.
void CommandDos(System& system);
uint8_t RunCommandInterpreter(System& system, const char* command_line, uint8_t mode);

}  // namespace peliotre
