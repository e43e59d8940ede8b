#pragma once
// Command-line tools for program authors: a checker and the image writer.
#include <string>

namespace peliotre {

struct System;

// --check NAME: loads NAME.PRG in check mode without starting it, prints the
// loader's messages as plain text on stdout. 0 when the program is sound,
// 1 when not.
int CheckProgramFile(System& system, const char* name);
// --compile NAME: loads and checks NAME.PRG quietly and writes its
// ProgramImage to NAME.IMG (the source stays; rename the image to a .PRG
// name to run it). Prints the loader's messages on failure. 0 done, 1 failed.
int CompileProgramFile(System& system, const char* name);

// NAME of --check and --compile as PROGRAM words are taken: blanks removed,
// a final ".PRG" (any case) dropped.
std::string ProgramBaseName(const std::string& name);

}  // namespace peliotre
