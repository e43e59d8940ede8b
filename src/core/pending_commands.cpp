// Menu functions whose subsystems are not built yet: each returns at once.
// A subsystem that builds one removes it from here.
#include "core/menu_commands.h"
#include "transfer/transfer_common.h"

namespace peliotre {

void CommandBinaryUpload(System&) {}
// The background send step.
void BinaryUploadStep(System&) {}
void StopUploadAtExit(System&) {}

}  // namespace peliotre
