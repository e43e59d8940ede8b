#pragma once
// The two attribute forms: LogicalAttribute as programs and escape sequences
// choose colours, DisplayAttribute as the PC stores it in a screen cell.
#include <cstdint>

namespace peliotre {

// PC colour text layout: bits 0-2 foreground (blue, green, red), bit 3
// intensity, bits 4-6 background, bit 7 blink or bright background.
using DisplayAttribute = uint8_t;

// Bits 7-5 colour number (green, red, blue), 4 line, 3 underline, 2 reverse,
// 1 blink, 0 visible.
using LogicalAttribute = uint8_t;

namespace logical {
inline constexpr LogicalAttribute kDefault = 0xE1;  // white, visible
inline constexpr LogicalAttribute kColourMask = 0xE0;
inline constexpr LogicalAttribute kLine = 0x10;
inline constexpr LogicalAttribute kUnderline = 0x08;
inline constexpr LogicalAttribute kReverse = 0x04;
inline constexpr LogicalAttribute kBlink = 0x02;
inline constexpr LogicalAttribute kVisible = 0x01;
}  // namespace logical

// Colour numbers 0..7: black, blue, red, magenta, green, cyan, yellow, white.
constexpr LogicalAttribute WithColourNumber(LogicalAttribute attribute, uint8_t colour) {
  return static_cast<LogicalAttribute>((attribute & ~logical::kColourMask) | ((colour & 7) << 5));
}

// Only the colour number and reverse reach the screen; reverse shows black
// text on the colour.
constexpr DisplayAttribute ToDisplayAttribute(LogicalAttribute attribute, bool bright_background) {
  unsigned red = (attribute >> 6) & 1, green = (attribute >> 7) & 1, blue = (attribute >> 5) & 1;
  unsigned rgb = red << 2 | green << 1 | blue;
  if (attribute & logical::kReverse) return static_cast<DisplayAttribute>(rgb << 4 | (bright_background ? 0x80 : 0));
  return static_cast<DisplayAttribute>(rgb | 0x08);
}

// A colour code: tens digit the colour number, units digit attribute bits
// (1 blink, 2 reverse, 4 underline). Flag bit 1 adds the line bit, bit 0 the
// visible bit.
constexpr LogicalAttribute ColourCodeToLogical(uint8_t code, uint8_t flags) {
  unsigned value = ((code / 10u) * 32u + (code % 10u) * 2u) % 256u;
  if (flags & 2) value |= logical::kLine;
  if (flags & 1) value |= logical::kVisible;
  return static_cast<LogicalAttribute>(value);
}

inline constexpr DisplayAttribute kClearedAttribute = 0x0F;  // what ClearWindow leaves
inline constexpr DisplayAttribute kScrollBlankAttribute = 0x07;

}  // namespace peliotre
