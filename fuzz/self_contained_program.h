#pragma once
// Which loaded programs a fuzz target may run: only those made of commands that
// compute, branch, draw or use the (absent) lines. The others start programs,
// touch files or the clock, or wait for the operator, which an input must not
// make the fuzzer do.
#include <cstdint>

#include "script/command_table.h"
#include "script/script.h"

namespace peliotre {

inline bool RunsOnItsOwn(uint8_t code) {
  using namespace command;
  switch (code) {
    case RUN: case EXE: case RESET: case INT: case UPLD: case BINDN: case BINUP: case CLOSE:
    case INPUTWM: case INPUTM: case HPMENU: case SYSDATE: case SYSTIME: case TIME: case PWSET:
    case FILDNST: case FILDNSTB: case FILWRTWM: case FILWRTWMB: case FILUPST: case FILUPSTB: case FILUPSTC:
    case FILDEL: case FILREN: case FILCOPY: case FILSC: case FILSCB: case FILSCC: case FILSCLB:
    case BINWRTWM: case BINRDWM: case SRBAT: case SRBATB:
      return false;
    default:
      return true;
  }
}

inline bool AllLinesRunOnTheirOwn(const ProgramStore& program) {
  if (program.command_count > kMaxCommandCount) return false;
  for (unsigned line = 0; line < program.command_count; ++line)
    if (program.line_table[line] >= kProgramTextSize || !RunsOnItsOwn(program.text[program.line_table[line]]))
      return false;
  return true;
}


}  // namespace peliotre
