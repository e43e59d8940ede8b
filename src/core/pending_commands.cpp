// Menu functions whose subsystems are not built yet: each returns at once.
// A subsystem that builds one removes it from here.
#include "core/menu_commands.h"
#include "transfer/transfer_common.h"

namespace peliotre {

void CommandTwelveLineEditor(System&) {}
void CommandBinaryDownload(System&) {}
void CommandDos(System&) {}
void CommandLineEditor(System&) {}
// The background receive step.
void BinaryDownloadStep(System&) {}
void StopDownloadAtExit(System&) {}

}  // namespace peliotre
