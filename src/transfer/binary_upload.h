#pragma once
// The XMODEM / YMODEM send of one file over COM1, as a background task: a
// start, then one step per main-loop turn while it runs (BinaryUploadStep,
// StopUploadAtExit in transfer_common.h).
#include <cstdint>

namespace peliotre {

struct System;

namespace upload_start {
inline constexpr uint8_t kStarted = 0;
inline constexpr uint8_t kFailed = 1;   // the failure exit ran
inline constexpr uint8_t kRefused = 2;  // a transfer already runs
}  // namespace upload_start

// Starts the send of the named file with protocol 1..5 (any other value
// means 1). The failure exit (a missing, unreadable, too big or wildcard
// file) runs inside.
uint8_t StartBinaryUpload(System& system, uint8_t protocol, const char* name);
// Whether a running send wants the next turn at once: it is in the middle
// of a block, or streams, and COM1's transmit ring has room.
bool UploadWantsTurn(const System& system);

}  // namespace peliotre
