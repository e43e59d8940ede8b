#pragma once

namespace peliotre {

struct System;

// The background step: one step of a running transfer, then the
// transmitter kick of both ports. Every wait for keys keeps calling it.
void BackgroundStep(System& system);
// One turn of the main loop. Returns true when the turn found work to do.
bool MainLoopTurn(System& system);
// Turns until the exit is requested, sleeping in poll() when idle.
void RunMainLoop(System& system);

}  // namespace peliotre
