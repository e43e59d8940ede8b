#pragma once
// The interpreter: one command per main-loop turn.

namespace peliotre {

struct System;

// One step of the running program (ProgramRunning is on).
void InterpreterStep(System& system);
// A program start requested by RUN: load and start it now.
void StartRequestedProgram(System& system);
// Start-up: load the named program in the loader's start-up mode and start
// it when it loads without error. false when the file does not open.
bool LoadStartupProgram(System& system, const char* name);

}  // namespace peliotre
