#pragma once
// The YMODEM file date: seconds since 1970-01-01 00:00 UTC in octal, held
// as 13 octal digits, converted to and from the DOS file date and time.
#include <cstdint>

namespace peliotre {

struct System;

inline constexpr int kOctalDigits = 13;

// Most significant digit first, characters "0" to "7".
struct OctalNumber {
  char digits[kOctalDigits] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};
};

// value + constant, modulo 8^13.
void OctalAdd(OctalNumber& value, const OctalNumber& constant);
// value - constant, modulo 8^13; true when the result went below zero.
bool OctalSubtract(OctalNumber& value, const OctalNumber& constant);
OctalNumber OctalOf(uint64_t value);
uint64_t ValueOf(const OctalNumber& number);

// The DOS date and time of the local moment a date text of 1 to 12 octal
// digits names. false (nothing set) for a text that is not octal or a date
// outside 1980..2107, which DOS cannot hold.
bool OctalToDosDateTime(const char* date_text, uint16_t* dos_date, uint16_t* dos_time);
// The same, applied to the file open in FileSlot 3.
bool OctalToFileDate(System& system, const char* date_text);
// The octal text, without leading zeros, of a local DOS date and time;
// text holds at least 14 bytes.
void FileDateToOctal(uint16_t dos_date, uint16_t dos_time, char* text);

}  // namespace peliotre
