#pragma once
#include <cstdint>

namespace peliotre {

struct System;

// Installs the hooks through which the layers below reach the main loop and
// the program: the background step of every modal wait, and where received
// bytes go beyond the screen (the log, a running program's captures).
void ConnectSubsystems(System& system);

// One turn of the main loop. Returns true when the turn found work to do.
bool MainLoopTurn(System& system);
// Turns until the exit is requested, sleeping in poll() when idle.
void RunMainLoop(System& system);

}  // namespace peliotre
