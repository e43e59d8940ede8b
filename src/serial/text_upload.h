#pragma once
// The text upload (command A and the script command UPLD): a text file sent
// on the current port as typed text would go, with what the peer echoes
// shown; and the file display of the file list's T key.
#include <cstdint>

namespace peliotre {

struct System;

namespace upload_result {
inline constexpr uint8_t kDone = 0;        // sent to its end or stopped by ESC
inline constexpr uint8_t kOpenFailed = 1;  // nothing was sent
inline constexpr uint8_t kReadError = 2;
}  // namespace upload_result

// The drain after the last byte ends after this many second changes of the
// DOS clock without a received byte...
inline constexpr uint8_t kSilenceLimit = 6;
// ...or after this many in all, so that a peer that never falls silent
// cannot hold the upload.
inline constexpr uint8_t kDrainLimit = 60;

// Sends the file. High speed skips the per-byte wait and echoes less often.
// Shows "file was Transmission" unless the file could not be opened or read.
uint8_t UploadTextFile(System& system, const char* name, bool high_speed);

// Types the file in a window; kDone, kOpenFailed or kReadError.
uint8_t DisplayTextFile(System& system, const char* name);

}  // namespace peliotre
