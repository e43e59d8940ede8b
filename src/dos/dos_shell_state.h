#pragma once
// The DOS shell's record: the menu's entries and sizes, the last child's status.
#include <cstdint>

namespace peliotre {

// Run modes: bit 1 releases the ports while the child runs, bit 2 waits
// for a key afterwards.
namespace run_mode {
inline constexpr uint8_t kKeepPorts = 0;
inline constexpr uint8_t kReleasePorts = 1;
inline constexpr uint8_t kKeyWait = 2;
inline constexpr uint8_t kReleasePortsKeyWait = 3;
}  // namespace run_mode

// After a command line: the child's output stays readable until a key.
inline constexpr char kKeyWaitPrompt[] = "\r\nPlease push some keys that return to PELIOTRE";

inline constexpr unsigned kDosEntryCount = 5;
inline constexpr unsigned kDosEntrySize = 40;
// A DOS list entry's tail ("/C", a blank and the line) must stay below this.
inline constexpr unsigned kDosTailLimit = 44;

struct DosShellState {
  // The child's exit code, kept as DOS keeps it; no command reads it.
  uint16_t child_return_code = 0;
};

}  // namespace peliotre
