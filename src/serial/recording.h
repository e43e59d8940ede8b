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
// Writes the last chunk and closes the file.
void FinishRecording(System& system);

}  // namespace peliotre
