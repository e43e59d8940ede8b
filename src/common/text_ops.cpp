/*
 * Copies, searches and converts byte strings for text that may hold Shift-JIS characters. Most
 * functions work on the caller's buffers and keep no state, so lengths and room are the caller's
 * duty. Several report 0 for success and 1 for failure, while the searches by pattern and the
 * lead-byte tests return a bool, so results must not be tested alike.
 */
#include "common/text_ops.h"

#include <cstring>

namespace peliotre {

uint8_t CopyToTerminator(const uint8_t* source, uint8_t* target, uint8_t terminator, unsigned n) {
  for (unsigned i = 0; i < n; ++i) {
    target[i] = source[i];
    if (source[i] == terminator) return 0;
  }
  // The target holds no terminator in this case; with n = 0 nothing is copied at all.
  return 1;
}

void CopyN(const uint8_t* source, uint8_t* target, unsigned n) { std::memmove(target, source, n); }

void MoveBlock(uint8_t* area, unsigned position, unsigned distance, unsigned count, bool up) {
  uint8_t* from = area + position;
  // Source and target overlap whenever distance is less than count, which memmove allows and
  // memcpy does not.
  std::memmove(up ? from + distance : from - distance, from, count);
}

uint8_t FindByte(const uint8_t* text, uint8_t byte, unsigned n, unsigned* position) {
  // The bound is inclusive: n is the last index looked at, so n = 0 still examines one byte.
  for (unsigned i = 0; i <= n; ++i) {
    if (text[i] == byte) {
      *position = i;
      return 0;
    }
  }
  return 1;
}

uint8_t ReplaceByte(uint8_t* text, uint8_t old_byte, uint8_t new_byte, uint8_t stop, unsigned n,
                    unsigned* replaced) {
  *replaced = 0;
  for (unsigned i = 0; i <= n; ++i) {
    uint8_t byte = text[i];
    if (byte == old_byte) {
      text[i] = new_byte;
      ++*replaced;
    }
    // The test uses the byte as it was read, so a stop byte equal to old_byte is replaced and
    // counted before the walk ends.
    if (byte == stop) return 0;
  }
  return 1;
}

uint8_t StringsEqual(const uint8_t* a, const uint8_t* b) {
  return std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)) == 0 ? 0 : 1;
}

bool SubstringSearch(const uint8_t* pattern, size_t pattern_length, const uint8_t* text, size_t text_length,
                     size_t* after) {
  if (pattern_length == 0) {
    *after = 0;
    return text_length == 0;
  }
  size_t start = 0;  // where the current partial match began
  size_t matched = 0;
  while (true) {
    if (matched == pattern_length) {
      *after = start + matched;
      return true;
    }
    if (start + matched >= text_length) return false;
    if (text[start + matched] == pattern[matched]) {
      ++matched;
    } else {
      // A failed partial match resumes one byte after where it began, so
      // that "aab" is found in "aaab".
      ++start;
      matched = 0;
    }
  }
}

bool SubstringSearch(const char* pattern, const char* text, size_t* after) {
  return SubstringSearch(reinterpret_cast<const uint8_t*>(pattern), std::strlen(pattern),
                         reinterpret_cast<const uint8_t*>(text), std::strlen(text), after);
}

namespace {
// DOS function 6300h's table for code page 932, ended by a pair of zeros.
constexpr uint8_t kLeadByteTable[][2] = {{0x81, 0x9F}, {0xE0, 0xFC}, {0, 0}};
}  // namespace

bool IsLeadByteByTable(uint8_t byte) {
  for (const auto& range : kLeadByteTable) {
    if (range[0] == 0 && range[1] == 0) break;
    if (byte >= range[0] && byte <= range[1]) return true;
  }
  return false;
}

bool IsLeadByteFixed(uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || byte >= 0xE0; }

// A second byte can have a value that is also a lead byte, so only a walk from the start can tell.
// For 82h A0h 41h, position 1 gives true and position 2 false.
bool OnSecondByte(const uint8_t* text, size_t position) {
  size_t i = 0;
  while (i < position) {
    if (text[i] == 0) return false;
    // A lead byte right before the NUL counts as a single byte, which keeps the walk from stepping
    // over the end.
    if (IsLeadByteByTable(text[i]) && text[i + 1] != 0) {
      if (i + 1 == position) return true;
      i += 2;
    } else {
      ++i;
    }
  }
  return false;
}

void FiveDecimalDigits(NumberText& number, uint16_t value) {
  static constexpr uint16_t kDivisors[4] = {10000, 1000, 100, 10};
  unsigned rest = value;
  for (int i = 0; i < 4; ++i) {
    number.text[i] = static_cast<char>('0' + rest / kDivisors[i]);
    rest %= kDivisors[i];
  }
  number.text[4] = static_cast<char>('0' + rest);
  number.text[5] = '\0';
}

void FourHexDigits(NumberText& number, uint16_t value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Writes four digits and no NUL; text[4] and text[5] keep what they held.
  for (int i = 0; i < 4; ++i) number.text[i] = kHex[(value >> (12 - 4 * i)) & 0xF];
}

unsigned DecimalText(uint64_t value, unsigned min_digits, uint8_t* out) {
  // 20 digits hold the largest 64-bit value.
  uint8_t reversed[20];
  unsigned keep = min_digits < 1 ? 1 : (min_digits > 5 ? 5 : min_digits);
  unsigned count = 0;
  do {
    reversed[count++] = static_cast<uint8_t>('0' + value % 10);
    value /= 10;
  } while (value != 0 || count < keep);
  for (unsigned i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  out[count] = 0;
  return count;
}

uint8_t ReadCommandTail(const char* tail, char* buffer, unsigned n, uint8_t stop) {
  unsigned length = 0;
  buffer[0] = '\0';
  for (const char* p = tail; *p != '\0' && *p != '\r'; ++p) {
    uint8_t byte = static_cast<uint8_t>(*p);
    if (byte == ' ') continue;
    if (byte == stop) break;
    // Tested only when one more character is to be stored, so a tail of exactly n characters is
    // complete.
    if (length == n) {
      buffer[length] = '\0';
      return 2;
    }
    buffer[length++] = *p;
  }
  buffer[length] = '\0';
  return length == 0 ? 1 : 0;
}

}  // namespace peliotre
