#pragma once
// What the bottom row says about a port's device: absent at install, gone,
// back again.
#include "serial/serial_ports.h"

namespace peliotre {

// Writes the notice on row 25, outside the terminal window.
void ShowLineNotice(System& system, int port, LineNotice notice);
// A file the system had to close, in the same place: " log closed: NAME:
// REASON".
void ShowClosedFileNotice(System& system, const char* what, const char* name, const char* reason);
// A file operation that failed, in the same place: " EVENT: NAME: REASON",
// e.g. " save failed: ED12: Is a directory".
void ShowFileNotice(System& system, const char* event, const char* name, const char* reason);

// Any other notice on row 25: an error in the error colour, else in the
// colour of " line is back". Also on stderr in headless runs.
void ShowNotice(System& system, const char* text, bool error);

}  // namespace peliotre
