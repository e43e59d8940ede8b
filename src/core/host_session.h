#pragma once
// PELIOTRE on the host: the real platform, the terminal, start-up, the main
// loop and the orderly exit.
#include "core/command_line.h"

namespace peliotre {

// RunHostSession's result when a program asked for a restart (RESET): the
// session has ended in order and the caller starts PELIOTRE again.
inline constexpr int kRestartRequested = -1;

// Runs PELIOTRE as the command line says; the process's exit code.
int RunHostSession(const CommandLine& line);

}  // namespace peliotre
