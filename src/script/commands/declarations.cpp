#include "core/system.h"
#include "script/commands/handlers.h"
#include "script/interpreter.h"

namespace peliotre {

// The loader numbered the memory and the check pass checked its name; at
// run time the line only passes.
void HandleDeclaration(System& system) { FinishCommand(system); }

}  // namespace peliotre
