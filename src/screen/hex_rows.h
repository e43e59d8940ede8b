#pragma once
// The hex view of received bytes: 16 to a row as hex pairs, with the
// printable ones beside them as text, written on the cells past the escape
// interpreter, so that no byte acts as a control.
#include <cstdint>

namespace peliotre {

struct Screen;

struct HexRows {
  bool on = false;
  uint8_t count = 0;  // bytes already on the current row
};

inline constexpr int kHexPerRow = 16;
inline constexpr int kHexTextColumn = 50;  // where the text beside the pairs begins

// Turns the view on or off: an escape sequence left open is dropped, the
// first hex row starts at the left of a row, and text after the view on a
// fresh row.
void SetHexRows(Screen& screen, bool on);
void HexRowByte(Screen& screen, uint8_t byte);

}  // namespace peliotre
