#pragma once
// --record: the bytes each port received, as terminal mode takes them, with
// their time in milliseconds since the recording began, in the format that
// the replay device reads (docs/replay-format.md). Bytes of the same port
// within the same millisecond form one chunk.
#include <cstdint>
#include <string>

namespace peliotre {

struct System;

// Creates (or empties) the file and writes its header; false with the reason.
bool StartRecording(System& system, const char* path, std::string* error);
void RecordReceivedByte(System& system, int port, uint8_t byte);
// A byte given to the port to send: a replay holds back what was received
// after it until the port has sent as much.
void RecordSentByte(System& system, int port);
// --tap: with the repeater on, what it passes between COM1 and COM2, in the
// same format: a chunk's port is the one the bytes came from (0: COM1 to
// COM2, 1: COM2 to COM1).
bool StartTap(System& system, const char* path, std::string* error);
void TapRepeatedByte(System& system, int from_port, uint8_t byte);
// Writes the last chunks and closes the recording and the tap.
void FinishRecording(System& system);

}  // namespace peliotre
