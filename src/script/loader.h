#pragma once
// The program loader: a program file (text, or a ProgramImage starting with
// the byte 2) into the ProgramStore, the check pass, and the start.
#include <cstdint>

#include "script/script.h"

namespace peliotre {

struct System;

// Loads the file open on slot 0 in the loader's LoadMode and closes it.
// 0: the program loaded and checked (and, but for the checker tool, it now
// runs); 1: it was refused with its messages shown.
uint8_t LoadProgram(System& system);

// A program name as RUN gives it, optionally followed by a comma and the
// load option letters R, E and D: sets the options and writes the name cut
// at the comma, with ".PRG", into ProgramFileName.
void TakeProgramName(System& system, const uint8_t* name, unsigned length);

// Every stored line checked in turn; 0 when all pass.
uint8_t CheckPass(System& system);

// Whether a ProgramImage's store can be used as it is: counts, offsets,
// codes, arguments and jump references all inside their areas.
bool ImageIsSound(const ProgramStore& program);
// Writes the ProgramStore as a ProgramImage file, beside its name first and
// renamed into place when whole. 0 done, 1 failed (errno tells why).
uint8_t WriteProgramImage(System& system, const char* file_name);

}  // namespace peliotre
