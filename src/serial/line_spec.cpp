/*
 * Parses a line specification of the form rate,frame,flow, such as "9600,8N1,none", into
 * LineSettings. ApplyLineSpec cuts the text at commas and hands each piece, by position, to the
 * function for that part. All of them edit one scratch copy, which reaches the caller's line only
 * after the last piece is accepted; on failure the error points to a constant message.
 */
#include "serial/line_spec.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace peliotre {
namespace {

// The rate: one of the table's, or above 115200 up to the kernel's 4000000.
bool ApplyRate(const char* text, size_t length, LineSettings& line, const char** error) {
  char digits[16];
  if (length == 0 || length >= sizeof digits) {
    *error = length == 0 ? "the rate is missing" : "the rate is not a number";
    return false;
  }
  // The piece may end at a comma rather than a NUL, so strtoul gets a terminated copy of at most
  // 15 characters.
  std::memcpy(digits, text, length);
  digits[length] = '\0';
  char* end = nullptr;
  // strtoul reports overflow through errno and does not clear it on success, so an old value would
  // look like a failure.
  errno = 0;
  unsigned long baud = std::strtoul(digits, &end, 10);
  if (*end != '\0' || errno != 0 || digits[0] == '-' || digits[0] == '+') {
    *error = "the rate is not a number";
    return false;
  }
  // Starts at 1 because the unused entry 0 also holds 115200; that rate must give index 12.
  for (uint8_t index = 1; index <= 12; ++index) {
    if (kBaudTable[index].baud == baud) {
      line.baud_index = index;
      line.high_baud = 0;
      return true;
    }
  }
  if (baud > 115200 && baud <= kHighestBaud) {
    // Index 12 gives divisor 1, the fastest the table has, while high_baud carries the real rate:
    // "230400" becomes index 12 with high_baud 230400.
    line.baud_index = 12;
    line.high_baud = static_cast<uint32_t>(baud);
    return true;
  }
  *error = "the rate is not one of 75 150 300 600 1200 2400 4800 9600 19200 38400 57600 115200, nor 115201..4000000";
  return false;
}

// "8N1": data bits, parity, stop bits.
bool ApplyFrame(const char* text, size_t length, LineSettings& line, const char** error) {
  if (length != 3) {
    *error = "the frame is not like 8N1 (data bits 7 or 8, parity N, E or O, stop bits 1 or 2)";
    return false;
  }
  // Clearing bit 20h turns a lower-case ASCII letter into upper case, so "8n1" works too.
  char data = text[0], parity = static_cast<char>(text[1] & ~0x20), stop = text[2];
  if ((data != '7' && data != '8') || (parity != 'N' && parity != 'E' && parity != 'O') ||
      (stop != '1' && stop != '2')) {
    *error = "the frame is not like 8N1 (data bits 7 or 8, parity N, E or O, stop bits 1 or 2)";
    return false;
  }
  // Starting from 4Ch, "7E2" gives 48h after the data bits, 78h after parity and F8h after the
  // stop bits.
  SetSettingsField(line, settings_bit::kDataBits, data == '8' ? settings_bit::kEightDataBits : settings_bit::kSevenDataBits);
  uint8_t parity_bits = parity == 'N' ? 0 : parity == 'O' ? settings_bit::kParity : settings_bit::kParity | settings_bit::kEvenParity;
  SetSettingsField(line, settings_bit::kParity | settings_bit::kEvenParity, parity_bits);
  SetSettingsField(line, settings_bit::kStopBits, stop == '2' ? settings_bit::kTwoStopBitsField : settings_bit::kOneStopBit);
  return true;
}

// Each accepted word sets both the X flow bit and hard_flow, so the two are never left on
// together. Words must match whole and in lower case.
bool ApplyFlow(const char* text, size_t length, LineSettings& line, const char** error) {
  auto is = [&](const char* word) { return std::strlen(word) == length && std::strncmp(text, word, length) == 0; };
  if (is("none")) {
    SetSettingsField(line, settings_bit::kXFlow, 0);
    line.hard_flow = 0;
  } else if (is("xon")) {
    SetSettingsField(line, settings_bit::kXFlow, settings_bit::kXFlow);
    line.hard_flow = 0;
  } else if (is("rtscts")) {
    SetSettingsField(line, settings_bit::kXFlow, 0);
    line.hard_flow = 1;
  } else {
    *error = "the flow is not none, xon or rtscts";
    return false;
  }
  return true;
}

}  // namespace

bool ApplyLineSpec(const char* spec, LineSettings& line, const char** error) {
  using Part = bool (*)(const char*, size_t, LineSettings&, const char**);
  static constexpr Part kParts[] = {ApplyRate, ApplyFrame, ApplyFlow};
  LineSettings parsed = line;
  const char* p = spec;
  // Parts left off at the end keep the values line had, so "9600" changes only the rate. A
  // trailing comma instead passes an empty piece to the next part, which refuses it.
  for (Part part : kParts) {
    const char* comma = std::strchr(p, ',');
    size_t length = comma ? static_cast<size_t>(comma - p) : std::strlen(p);
    if (!part(p, length, parsed, error)) return false;
    if (!comma) {
      line = parsed;
      return true;
    }
    // After the third part a further comma ends the loop here, and the text is refused with line
    // untouched.
    p = comma + 1;
  }
  *error = "more than rate, frame and flow";
  return false;
}

}  // namespace peliotre
