#pragma once
// The log file's and the program captures' record.
#include <cstdint>

namespace peliotre {

inline constexpr unsigned kLogNameCapacity = 58;

// --timestamps: records of when bytes came after a quiet spell and when typed
// lines went out, beside the log (serial/timestamps.h).
struct TimestampRecords {
  int fd = -1;  // -1: no records kept
  uint64_t last_byte_ms[2] = {};
  bool heard[2] = {};
};

// --record: what each port received, in chunks with their time since the
// recording began (serial/recording.h).
struct ReceiveRecording {
  int fd = -1;  // -1: nothing recorded
  uint64_t start_ms = 0;
  uint8_t port = 0;     // of the chunk being gathered
  uint32_t time_ms = 0;
  uint16_t length = 0;  // 0: no chunk being gathered
  uint32_t sent_before = 0;  // the chunk's port had sent so many bytes
  uint32_t sent[2] = {};     // bytes each port was given to send
  uint8_t bytes[4096] = {};
};

struct LogCapture {
  bool log_open = false;      // LogOpen: slot 1 holds the log
  bool capture_open = false;  // a program capture file is open
  bool capture_com1 = false;  // COM1's capture is slot 2
  bool capture_com2 = false;  // COM2's capture is slot 11
  bool capture_paused = false;
  char log_name[kLogNameCapacity + 1] = "";
  TimestampRecords timestamps;
  ReceiveRecording recording;
  ReceiveRecording tap;  // --tap: the repeater's two directions
};

namespace log_destination {
inline constexpr uint8_t kLog = 1;
inline constexpr uint8_t kCapture = 2;
}  // namespace log_destination

}  // namespace peliotre
