#pragma once
// The one-byte key codes the keyboard reader delivers; every editor, menu
// and dialog works on these.
#include <cstdint>

namespace peliotre::key {

inline constexpr uint8_t kNone = 0x00;
inline constexpr uint8_t kLeft = 0x02;
inline constexpr uint8_t kPageDown = 0x04;   // after the command prefix
inline constexpr uint8_t kBackspace = 0x08;
inline constexpr uint8_t kDown = 0x0A;
inline constexpr uint8_t kUp = 0x0B;
inline constexpr uint8_t kRight = 0x0C;
inline constexpr uint8_t kEnter = 0x0D;
inline constexpr uint8_t kPageUp = 0x15;     // after the command prefix
inline constexpr uint8_t kHome = 0x1A;
inline constexpr uint8_t kEscape = 0x1B;
inline constexpr uint8_t kCommandPrefix = 0x1C;  // F1, Ctrl+\, and before every function key's letter
inline constexpr uint8_t kDeletePrefix = 0x1D;   // Del: 1Dh, then "D"

}  // namespace peliotre::key
