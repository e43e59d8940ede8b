#pragma once
// The byte-string operations shared by every subsystem that handles text.
#include <cstddef>
#include <cstdint>

namespace peliotre {

// 0 when the terminator was copied (it is included), 1 when n bytes were
// copied first.
uint8_t CopyToTerminator(const uint8_t* source, uint8_t* target, uint8_t terminator, unsigned n);
void CopyN(const uint8_t* source, uint8_t* target, unsigned n);
// Moves count bytes at position by distance, towards higher positions (up)
// or lower ones (down), inside one area.
void MoveBlock(uint8_t* area, unsigned position, unsigned distance, unsigned count, bool up);
// 0 with *position when the byte occurs within the first n + 1 bytes, else 1.
uint8_t FindByte(const uint8_t* text, uint8_t byte, unsigned n, unsigned* position);
// Replaces old by new until the stop byte was passed (result 0) or n + 1
// bytes were examined (result 1); *replaced counts the replacements.
uint8_t ReplaceByte(uint8_t* text, uint8_t old_byte, uint8_t new_byte, uint8_t stop, unsigned n,
                    unsigned* replaced);
// 0 when both NUL-terminated strings are equal, 1 otherwise.
uint8_t StringsEqual(const uint8_t* a, const uint8_t* b);

// Finds the pattern anywhere in the text; *after is the text position just
// after the match. An empty pattern is found only in an empty text.
bool SubstringSearch(const uint8_t* pattern, size_t pattern_length, const uint8_t* text, size_t text_length,
                     size_t* after);
// The same on NUL-terminated strings.
bool SubstringSearch(const char* pattern, const char* text, size_t* after);

inline bool IsDecimalDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }
inline bool IsHexDigit(uint8_t byte) {
  return IsDecimalDigit(byte) || (byte >= 'A' && byte <= 'F') || (byte >= 'a' && byte <= 'f');
}
// a..z as A..Z; every other byte as itself.
inline uint8_t UpperCaseLetter(uint8_t byte) {
  return (byte >= 'a' && byte <= 'z') ? static_cast<uint8_t>(byte - 0x20) : byte;
}

// Shift-JIS lead bytes: by the DOS double-byte table (here the fixed table
// of code page 932), and by the fixed ranges 81h..9Fh, E0h..FFh.
bool IsLeadByteByTable(uint8_t byte);
bool IsLeadByteFixed(uint8_t byte);
// Whether position falls on the second byte of a double-byte character,
// walking the text from its start by characters.
bool OnSecondByte(const uint8_t* text, size_t position);

struct NumberText {
  char text[6] = "00000";
};
void FiveDecimalDigits(NumberText& number, uint16_t value);
void FourHexDigits(NumberText& number, uint16_t value);
// The value in decimal without leading zeros but with at least min_digits
// digits (1 to 5, as a 16-bit value has), followed by a NUL, into out (room for the digits and the
// NUL: 6 bytes for a 16-bit value, 11 for 32 bits); the digits written.
unsigned DecimalText(uint64_t value, unsigned min_digits, uint8_t* out);

// The command tail (up to its CR or NUL) without blanks, at most n characters;
// another stop byte also ends it. 0 complete, 1 no tail, 2 too long. The
// buffer always ends in a NUL, so it must hold n + 1 bytes.
uint8_t ReadCommandTail(const char* tail, char* buffer, unsigned n, uint8_t stop);

}  // namespace peliotre
