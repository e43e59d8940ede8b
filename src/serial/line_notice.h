#pragma once
// What the bottom row says about a port's device: absent at install, gone,
// back again; and the one road every notice takes off the screen.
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

// A notice on row 25 (red, or blue for good news), also on stderr when no
// screen is shown.
void ShowBottomRowNotice(System& system, const char* text, bool good_news);
// Without a screen the notice goes to stderr as one line "peliotre: TEXT"
// (blanks around the text dropped); with a screen it does nothing. Every
// notice passes here, also those the screen shows elsewhere than row 25
// (a program's stop).
void EchoNoticeOffScreen(System& system, const char* text);

}  // namespace peliotre
