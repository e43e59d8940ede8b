#pragma once
// Rates that have no Bnnn constant, through the kernel's arbitrary-rate
// interface (termios2 with BOTHER). Apart from serial_device.cpp because the
// kernel's termios headers cannot stand beside the C library's.
#include <cstdint>

namespace peliotre {

// Sets both directions of the tty on fd to baud; false with errno set.
bool SetArbitrarySpeed(int fd, uint32_t baud);

}  // namespace peliotre
