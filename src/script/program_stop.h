#pragma once
// What a program left behind when it stopped: how it stopped, where, and
// the memories it declared, for the exit status and the failure report.
#include <cstdint>

#include "common/run_record.h"

namespace peliotre {

struct System;

// Records the stop of the running program before its state is reset: the
// kind, the message, the command it stopped at (at_command) with its source
// line, and a copy of the memories. An error stop is also said on stderr
// when no screen is shown.
void RecordProgramStop(System& system, ProgramStop kind, const char* message, bool at_command);
// A load that failed; source_line is the line the loader refused (0: none).
void RecordLoadFailure(System& system, const char* message, unsigned source_line);
// A program still running when the run ends (CLOSE): its memories as they are.
void KeepRunningProgramMemories(System& system);

// The text of the 1-based source line of the program file (CR LF and
// control bytes dropped); false when the file cannot be read, is a
// ready-made image or is shorter.
bool SourceLineText(System& system, const char* file, unsigned line_number, char* text, unsigned size);

// The memories the program declares, in the order of their declarations.
struct DeclaredMemory {
  bool numeric;      // MEM; otherwise WMEM
  uint8_t index;     // the memory number, 0-based
  char name[20];
};
// Calls visit for each MEM and WMEM declaration of the loaded program.
void ForEachDeclaredMemory(const System& system, void (*visit)(void* context, const DeclaredMemory& memory),
                           void* context);
// The memory number of the numeric memory declared with the name, or -1.
int DeclaredNumericMemory(const System& system, const char* name);

}  // namespace peliotre
