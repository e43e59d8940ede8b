#pragma once
// The background XMODEM / YMODEM receive over COM1.
#include <cstdint>

#include "transfer/transfer_state.h"

namespace peliotre {

struct System;

enum class DownloadStart : uint8_t {
  kStarted,  // the receive runs, or has already ended in its first step
  kFailed,   // the failure exit ran (no usable target file)
};

// Starts a receive: the file name is used for XMODEM; YMODEM takes its
// names from the sender.
DownloadStart StartBinaryDownload(System& system, ProtocolChoice protocol, const char* name);
// The name in a YMODEM block 0 as it may be used here: only the part after
// the last "/", "\" or ":", and never "", "." or "..". false: refused.
bool UsableReceivedName(const char* received, char* name, unsigned capacity);

}  // namespace peliotre
