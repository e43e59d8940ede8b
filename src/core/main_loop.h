#pragma once
#include <cstdint>

namespace peliotre {

struct System;

// The background step: one step of a running transfer, then the
// transmitter kick of both ports. Every wait for keys keeps calling it.
void BackgroundStep(System& system);
// Waits for the next key code, running the background step while none is
// typed and sleeping briefly between polls.
uint8_t WaitForKeyCode(System& system);
// One turn of the main loop. Returns true when the turn found work to do.
bool MainLoopTurn(System& system);
// Turns until the exit is requested, sleeping in poll() when idle.
void RunMainLoop(System& system);

}  // namespace peliotre
