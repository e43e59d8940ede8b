#pragma once
// The modal key wait that every dialog, editor and pause shares. While the
// operator has the screen, the lines and a background transfer keep moving:
// the wait runs the main loop's background step through the hook in System.
#include <cstdint>

namespace peliotre {

struct System;

// What a modal wait does with the bytes the lines receive meanwhile: leaves
// them for the main loop, or takes them as the main loop would (drawn on the
// live screen, logged, repeated), for a view over a live screen.
enum class ReceivedBytes : uint8_t { kLeft, kTaken };

// One background step: the hook the main loop installs (a transfer step and
// the transmitter kick), counted so that tests see every wait keeps it going;
// with kTaken the received bytes are taken too. Returns whether another step
// should follow at once (the transfer has a block to hand out, or received
// bytes still wait to be taken): then the caller does not sleep.
bool BackgroundStep(System& system, ReceivedBytes received = ReceivedBytes::kLeft);

// Whether anything counts time (a program, a transfer).
bool AnythingTimed(const System& system);

// How long an idle wait may sleep (-1: until a key or a byte): while a wait
// counts seconds, until the next change of the seconds value; while one
// counts hundredths, or a program or transfer runs that looked at no timer,
// 10 ms; else without limit. Takes what the waits asked of the clock since
// the last call.
int IdleTimeoutMs(System& system);

// The sleep of a modal wait between two looks at what it waits for: until a
// key, a received byte or room in the transmit ring wakes it, or the moment
// the clock was asked for (IdleTimeoutMs) comes, and at most longest_ms
// (-1: no limit of its own).
void ModalSleep(System& system, int longest_ms = -1);

// Waits for the next key code, running the background step while none is
// typed and sleeping between polls. A termination request ends it as ESC,
// and so does the end of the keys (NoMoreKeys).
uint8_t WaitForKeyCode(System& system, ReceivedBytes received = ReceivedBytes::kLeft);

// The 20-tick pause after a message, with the screen drawn first so the
// operator sees what the pause is for.
void TickPause(System& system);

}  // namespace peliotre
