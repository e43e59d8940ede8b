#include "script/interpreter.h"

#include "core/system.h"

namespace peliotre {

void InterpreterStep(System&) {}
void StartRequestedProgram(System&) {}
bool LoadStartupProgram(System&, const char*) { return false; }

}  // namespace peliotre
