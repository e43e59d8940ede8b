#pragma once
// The XMODEM / YMODEM send of one file over COM1, as a background task: a
// start, then one step per main-loop turn while it runs (BinaryUploadStep,
// StopUploadAtExit in transfer_common.h).
#include <cstdint>

namespace peliotre {

struct System;

enum class UploadStart : uint8_t {
  kStarted,
  kFailed,   // the failure exit ran
  kRefused,  // a transfer already runs; nothing changed
};

// Starts the send of the named file with protocol number 1..5, as the
// protocol menu gives it (any other value means 1). The failure exit (a
// missing, unreadable, too big or wildcard file) runs inside.
UploadStart StartBinaryUpload(System& system, uint8_t protocol, const char* name);
// Whether a running send wants the next turn at once: it is in the middle
// of a block, or streams, and COM1's transmit ring has room.
bool UploadWantsTurn(const System& system);

}  // namespace peliotre
