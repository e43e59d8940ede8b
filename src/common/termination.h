#pragma once
// SIGTERM, SIGHUP and SIGINT ask for the orderly exit. The main thread
// carries it out at the next main-loop turn, idle wait, byte or key: every
// loop that can run long asks StopForTermination at each byte or key.

namespace peliotre {

struct System;

// Installs the handlers; fd (an eventfd the idle wait watches) is written
// so that a sleeping main loop wakes up. -1: none. SIGPIPE and SIGXFSZ are
// ignored: a write to a vanished peer or past the file-size limit fails
// instead of killing the program.
void InstallTerminationHandlers(int wake_fd);
bool TerminationRequested();
// The signal that asked for the exit first; 0 when none came.
int TerminationSignal();

// The orderly exit the host session installs (close the files, end banner,
// ports, host terminal); it ends the process.
using OrderlyExit = void (*)(System& system);
void SetOrderlyExit(OrderlyExit exit);

// The one check of every long loop and every wait for keys (the character
// reader of uploads and start-up files, the dialogs' key loops, transfers):
// once a termination signal has come it runs the orderly exit, which does
// not return. Without an installed exit (tests), or while the exit already
// runs, it returns true and the loop ends there as if ESC had been typed.
bool StopForTermination(System& system);

// What a signal does, for tests; and the way back.
void RequestTermination();
void ClearTerminationRequest();

}  // namespace peliotre
