#pragma once
// What the bottom row says about a port's device: absent at install, gone,
// back again.
#include "serial/serial_ports.h"

namespace peliotre {

// Writes the notice on row 25, outside the terminal window.
void ShowLineNotice(System& system, int port, LineNotice notice);

}  // namespace peliotre
