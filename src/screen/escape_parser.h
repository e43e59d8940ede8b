#pragma once
// The escape-sequence interpreter's own state, beside ScreenState.
#include <cstdint>

#include "screen/screen_state.h"

namespace peliotre {

namespace sequence_kind {
inline constexpr uint8_t kNone = 0;
inline constexpr uint8_t kControl = 1;         // ESC [
inline constexpr uint8_t kCursorAddress = 2;   // ESC =
inline constexpr uint8_t kGraphic = 3;         // ESC )
inline constexpr uint8_t kKanji = 4;           // ESC $
inline constexpr uint8_t kAscii = 5;           // ESC (
}  // namespace sequence_kind

inline constexpr int kParameterBytes = 13;
inline constexpr int kParameterValues = 7;

struct EscapeParser {
  uint8_t sequence_count = 0;  // 0 none, 1 ESC seen, n >= 2: n - 2 bytes stored
  uint8_t kind = sequence_kind::kNone;
  uint8_t parameter_bytes[kParameterBytes] = {};
  uint8_t values[kParameterValues] = {};
  uint8_t value_index = 0;
  uint8_t digit_count = 0;
  LogicalAttribute accumulator = 0;
  uint8_t lead_byte = 0;
  uint8_t trail_byte = 0;
  uint8_t jis_mode = 0;  // 0 off; 1 after ESC $ B or ESC $ @; 2 after ESC K
  uint8_t tab_start = 0;
  TextWindow saved_window{};
  uint8_t work_row = 0;
  uint8_t work_column = 0;
  DisplayAttribute saved_attribute = 0;
};

}  // namespace peliotre
