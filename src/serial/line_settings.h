#pragma once
// The line settings of a port: a settings byte laid out like the 8251 USART
// mode byte, a baud index and a hard-flow flag.
#include <cstdint>

namespace peliotre {

namespace settings_bit {
inline constexpr uint8_t kXFlow = 0x01;
inline constexpr uint8_t kEightBits = 0x04;  // within the data-bit field 0Ch
inline constexpr uint8_t kDataBits = 0x0C;
inline constexpr uint8_t kParity = 0x10;
inline constexpr uint8_t kEvenParity = 0x20;
inline constexpr uint8_t kTwoStopBits = 0x80;
inline constexpr uint8_t kStopBits = 0xC0;
// Values of the data-bit and stop-bit fields.
inline constexpr uint8_t kSevenDataBits = 0x08;
inline constexpr uint8_t kEightDataBits = 0x0C;
inline constexpr uint8_t kOneStopBit = 0x40;
inline constexpr uint8_t kTwoStopBitsField = 0xC0;
}  // namespace settings_bit

struct LineSettings {
  uint8_t settings = 0x4C;  // 8 data bits, no parity, 1 stop bit, no X flow
  uint8_t baud_index = 8;   // 9600
  uint8_t hard_flow = 0;    // RTS/CTS
  // A rate above 115200 from the command line, which the baud index cannot
  // hold; 0: the index counts. Choosing a rate by index clears it.
  uint32_t high_baud = 0;
  bool operator==(const LineSettings&) const = default;
};

// The working copy that dialogs and the settings text edit before it is
// applied to and stored for its port.
struct WorkingSettings {
  LineSettings line;
  uint8_t port = 0;  // 0 COM1, 1 COM2
};

struct BaudEntry {
  char name[6];      // as shown in the status string
  uint16_t divisor;  // 115200 / baud
  uint32_t baud;
};

// The bits of mask in the settings byte set to value; the others kept.
inline void SetSettingsField(LineSettings& line, uint8_t mask, uint8_t value) {
  line.settings = static_cast<uint8_t>((line.settings & ~mask) | (value & mask));
}

// Indices 1..12; index 0 is unused.
inline constexpr BaudEntry kBaudTable[13] = {
    {"", 1, 115200},        {"75  ", 1536, 75},     {"150 ", 768, 150},     {"300 ", 384, 300},
    {"600 ", 192, 600},     {"1200", 96, 1200},     {"2400", 48, 2400},     {"4800", 24, 4800},
    {"9600", 12, 9600},     {"19200", 6, 19200},    {"38400", 3, 38400},    {"57600", 2, 57600},
    {"11520", 1, 115200},
};

// The divisor of a baud index: any index outside 1..11 gives 1 (115200).
inline uint16_t DivisorOf(uint8_t baud_index) {
  return (baud_index >= 1 && baud_index <= 11) ? kBaudTable[baud_index].divisor : 1;
}

// Flow mode for the driver: 1 XON/XOFF, 2 RTS/CTS, 0 none.
inline uint8_t FlowModeOf(const LineSettings& line) {
  if (line.settings & settings_bit::kXFlow) return 1;
  return line.hard_flow ? 2 : 0;
}

}  // namespace peliotre
