#pragma once
// The log file (command B) and the program capture files: every byte that
// terminal mode accepts is written as it came, one write per byte.
#include <cstdint>

#include "serial/log_capture_state.h"

namespace peliotre {

struct System;

// Writes the byte to the log and/or the capture of the port it came from. A
// write that fails closes that file and clears its bit, silently.
void WriteLogByte(System& system, int port, uint8_t byte, uint8_t destinations);
// Terminal mode's hand-off for a received byte: log_selected when the port's
// bytes go to the log now.
void LogReceivedByte(System& system, int port, uint8_t byte, bool log_selected);
// Whether LogReceivedByte writes the port's bytes anywhere now.
bool LogsReceivedBytes(const System& system, int port, bool log_selected);

// At the exit: every byte still in the receive rings goes to the log and the
// captures as terminal mode would have sent it, so that nothing read from a
// device is lost.
void HandUnreadBytesToLog(System& system);

// Ends the program capture into a download file slot: the slot is closed,
// its port's capture bit cleared, and the capture-open bit with the last one.
void EndCapture(System& system, int slot);
// Opens a file for appending in the slot: positioned at its end, or on a
// final 1Ah so that what comes next overwrites it. A file that does not
// exist is created. 0 done, 1 failed (the slot is then closed).
uint8_t OpenForAppending(System& system, int slot, const char* name);

// Opens the log for appending (a final 1Ah is overwritten), creating it when
// it does not exist; an open log is closed first. 0 done, 1 failed.
uint8_t OpenLogFile(System& system, const char* name);
void CloseLogFile(System& system);

}  // namespace peliotre
