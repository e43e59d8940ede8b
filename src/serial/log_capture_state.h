#pragma once
// The log file's and the program captures' record.
#include <cstdint>

namespace peliotre {

inline constexpr unsigned kLogNameCapacity = 58;

struct LogCapture {
  bool log_open = false;      // LogOpen: slot 1 holds the log
  bool capture_open = false;  // a program capture file is open
  bool capture_com1 = false;  // COM1's capture is slot 2
  bool capture_com2 = false;  // COM2's capture is slot 11
  bool capture_paused = false;
  char log_name[kLogNameCapacity + 1] = "";
};

namespace log_destination {
inline constexpr uint8_t kLog = 1;
inline constexpr uint8_t kCapture = 2;
}  // namespace log_destination

}  // namespace peliotre
