#pragma once
// The background XMODEM / YMODEM receive over COM1.
#include <cstdint>

#include "transfer/transfer_state.h"

namespace peliotre {

struct System;

// Starts a receive: the file name is used for XMODEM (1 to 3); YMODEM takes
// its names from the sender. Returns 0 when the receive runs (or has already
// ended in its first step), 1 after the failure exit.
uint8_t StartBinaryDownload(System& system, ProtocolChoice protocol, const char* name);
// The name in a YMODEM block 0 as it may be used here: only the part after
// the last "/", "\" or ":", and never "", "." or "..". false: refused.
bool UsableReceivedName(const char* received, char* name, unsigned capacity);

}  // namespace peliotre
