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
// Whether the run ends by itself now (RunRecord's end rule): no program or
// transfer runs, none is about to start, nothing waits to be sent, and for
// a headless run no key can come any more.
bool RunEndsByItself(System& system);
// Turns until the exit is requested or the run ends by itself, sleeping in
// poll() when idle.
void RunMainLoop(System& system);

}  // namespace peliotre
