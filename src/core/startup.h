#pragma once
// Start-up in its order, and the exit sequence.
#include "core/startup_files.h"

namespace peliotre {

struct System;

// The name buffer of the start-up program holds 58 characters.
inline constexpr int kProgramNameSize = 59;

// Whether the command tail, without blanks and with ".PRG", fits the name.
bool CommandTailFits(const char* tail);
// The start-up program's file name; false when the tail names none (then
// AUTOEXEC.PRG, which may be absent).
bool NamedStartupProgram(const char* tail, char (&name)[kProgramNameSize]);
// Banner, start-up program, ED12, HPRI, ports installed, pacing factor,
// terminal colour, ports programmed, cursor shown, then the one-line editor
// opened when StartInLineEditor is on.
void RunStartup(System& system, const char* command_tail, SettingsTextApplier apply_settings);
// Files closed, end banner, ports uninstalled, cursor shown.
void RunExitSequence(System& system);

}  // namespace peliotre
