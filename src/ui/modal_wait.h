#pragma once
// The modal key wait that every dialog, editor and pause shares. While the
// operator has the screen, the lines and a background transfer keep moving:
// the wait runs the main loop's background step through the hook in System.
#include <cstdint>

namespace peliotre {

struct System;

// One background step: the hook the main loop installs (a transfer step and
// the transmitter kick), counted so that tests see every wait keeps it going.
void BackgroundStep(System& system);

// Whether anything counts time (a program, a transfer).
bool AnythingTimed(const System& system);

// How long an idle wait may sleep (-1: until a key or a byte): while a wait
// counts seconds, until the next change of the seconds value; while one
// counts hundredths, or a program or transfer runs that looked at no timer,
// 10 ms; else without limit. Takes what the waits asked of the clock since
// the last call.
int IdleTimeoutMs(System& system);

// Waits for the next key code, running the background step while none is
// typed and sleeping between polls. A termination request ends it as ESC,
// and so does the end of the keys (NoMoreKeys).
uint8_t WaitForKeyCode(System& system);

// The 20-tick pause after a message, with the screen drawn first so the
// operator sees what the pause is for.
void TickPause(System& system);

}  // namespace peliotre
