#pragma once
// The text of the 12-line editor, read from and saved to the file ED12.
#include <cstdint>

namespace peliotre {

inline constexpr int kTwelveLines = 12;
inline constexpr int kTwelveLineCapacity = 58;

struct TwelveLineText {
  char lines[kTwelveLines][60] = {};
  uint8_t highlighted = 1;  // 1..12, kept between openings of the editor
};

}  // namespace peliotre
