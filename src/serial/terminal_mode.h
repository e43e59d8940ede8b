#pragma once
// Terminal mode: the typed-key path and the receive
// processing of each port.
#include <cstdint>

namespace peliotre {

struct System;

// A typed key: sent on the current port when KeySend (through the output
// map: Enter may send CR LF or LF), shown as typed when LocalEcho.
void HandTypedKey(System& system, uint8_t key);
// Sends a byte on the current port with the paced send.
void SendToCurrentPort(System& system, uint8_t byte);
// At most one received byte of the port (0 COM1, 1 COM2); true when one was taken.
bool ProcessReceive(System& system, int port);
// The receive part of a main-loop turn: up to run bytes of each port the loop
// serves, taken one of each in turn as that many turns would take them.
void ProcessReceiveRun(System& system, int run);
// The last byte received on the port (0 COM1, 1 COM2).
uint8_t LastReceivedByte(const System& system, int port);

}  // namespace peliotre
