// Menu functions whose subsystems are not built yet: each returns at once.
// A subsystem that builds one removes it from here.
#include "core/menu_commands.h"

namespace peliotre {

void CommandTwelveLineEditor(System&) {}
void CommandDos(System&) {}
void CommandLineEditor(System&) {}

}  // namespace peliotre
