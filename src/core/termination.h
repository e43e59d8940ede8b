#pragma once
// SIGTERM, SIGHUP and SIGINT ask for the orderly exit; the main thread
// carries it out at its next turn or wait.

namespace peliotre {

// Installs the handlers; fd (an eventfd the idle wait watches) is written
// so that a sleeping main loop wakes up. -1: none.
void InstallTerminationHandlers(int wake_fd);
bool TerminationRequested();

}  // namespace peliotre
