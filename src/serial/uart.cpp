#include "serial/uart.h"

#include "core/system.h"

namespace peliotre {

void InstallPorts(System&) {}
void ProgramPorts(System&) {}
void UninstallPorts(System&) {}
void KickTransmitters(System&) {}
bool ReceiveWaiting(System&) { return false; }

}  // namespace peliotre
