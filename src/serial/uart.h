#pragma once
// The UART driver of COM1 and COM2.
#include <cstdint>

namespace peliotre {

struct System;

// Install both drivers (COM1 first), clear their rings and flow state and
// allow them to transmit.
void InstallPorts(System& system);
// Program both UARTs from their stored line settings (COM1 first).
void ProgramPorts(System& system);
// Uninstall COM1 then COM2: modem lines dropped.
void UninstallPorts(System& system);
// The transmitter kick of both ports, once per main-loop turn.
void KickTransmitters(System& system);
// Whether any port has received bytes waiting (the main loop does not sleep).
bool ReceiveWaiting(System& system);

}  // namespace peliotre
