// Menu functions whose subsystems are not built yet: each returns at once.
// A subsystem that builds one removes it from here.
#include "core/menu_commands.h"

namespace peliotre {

void CommandTextUpload(System&) {}
void CommandLogFile(System&) {}
void CommandStartProgram(System&) {}
void CommandEndProgram(System&) {}
void CommandLineCut(System&) {}
void CommandLineSettings(System&) {}
void CommandLfAdd(System&) {}
void CommandKeySend(System&) {}
void CommandLocalEcho(System&) {}
void CommandTwelveLineEditor(System&) {}
void CommandBinaryDownload(System&) {}
void CommandBinaryUpload(System&) {}
void CommandDos(System&) {}
void CommandLineEditor(System&) {}
void CommandHelp(System&) {}
void CommandFlowSetting(System&) {}
bool CommandExitQuestion(System&) { return true; }
unsigned char ShowMainMenu(System&) { return 0; }

}  // namespace peliotre
