#pragma once
// The interpreter: one command per main-loop turn.
#include <cstdint>

namespace peliotre {

struct System;

// One step of the running program (ProgramRunning is on).
void InterpreterStep(System& system);
// A program start requested by RUN: load and start it now.
void StartRequestedProgram(System& system);
// Start-up: load the named program in the loader's start-up mode and start
// it when it loads without error. false when the file does not open.
bool LoadStartupProgram(System& system, const char* name);

// Ends the program and resets the interpreter state; the memories, switches
// and script files survive only with load option R.
void StopProgram(System& system);

// A script interrupt kind in or out of service, with its StatusWord bit.
void MarkInService(System& system, unsigned kind, bool in_service);

// The handler contract.
void FinishCommand(System& system);
void SkipNext(System& system);
// A jump to a line index, as a distance from the current line.
void JumpToLine(System& system, unsigned target);
// A jump by a JumpReference: direction 1 forward, 2 backward.
void JumpBy(System& system, uint8_t direction, uint16_t distance);

}  // namespace peliotre
