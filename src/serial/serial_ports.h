#pragma once
// COM1 and COM2: channels, devices and the terminal-mode state of each port.

namespace peliotre {

struct SerialPorts {};

}  // namespace peliotre
