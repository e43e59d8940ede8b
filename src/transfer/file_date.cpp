/*
 * Converts between a file's packed DOS date and time, which are local, and the octal count of
 * seconds since 1970 in UTC that a YMODEM block 0 carries. The arithmetic runs digit by digit on
 * fixed-width octal numbers. Reading a date shifts it to local time first, then takes away years,
 * months, days and smaller units in turn, each step working on the remainder of the one before.
 * Writing a date adds the same units up from 1970 and shifts to UTC last.
 */
#include "transfer/file_date.h"

#include <ctime>

#include "common/file_slots.h"
#include "core/system.h"

namespace peliotre {
namespace {

constexpr uint32_t kDay = 86400;
constexpr uint32_t kHour = 3600;
constexpr uint32_t kMinute = 60;

// Gregorian: 2000 is a leap year, 2100 is not.
bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

uint8_t DaysInMonth(unsigned year, unsigned month) {
  switch (month) {
    case 2: return IsLeapYear(year) ? 29 : 28;
    case 4: case 6: case 9: case 11: return 30;
    default: return 31;
  }
}

// The host's offset from UTC at a UTC moment, in seconds east of Greenwich.
long OffsetAt(time_t utc) {
  // The offset is looked up for the given moment, so summer time follows the file's date, not
  // today's.
  std::tm local{};
  localtime_r(&utc, &local);
  return local.tm_gmtoff;
}

// From UTC to local time (east) or back (west): true when it went negative.
bool Shift(OctalNumber& value, long offset, bool to_local) {
  // The octal form has no sign, so the magnitude is converted and the sign picks adding or
  // subtracting: an offset of -3600 towards local time subtracts 3600.
  OctalNumber zone = OctalOf(static_cast<uint64_t>(offset < 0 ? -offset : offset));
  bool add = (offset >= 0) == to_local;
  if (add) {
    OctalAdd(value, zone);
    return false;
  }
  return OctalSubtract(value, zone);
}

// Subtract with undo: counts how many times the constant fits, taking it
// away each time; the value is left with the remainder.
unsigned CountDown(OctalNumber& value, const OctalNumber& constant, unsigned limit) {
  unsigned count = 0;
  while (count < limit) {
    if (OctalSubtract(value, constant)) {
      // The failed subtraction wrapped around; adding the constant back wraps again and restores
      // the exact value.
      OctalAdd(value, constant);
      break;
    }
    ++count;
  }
  return count;
}

}  // namespace

void OctalAdd(OctalNumber& value, const OctalNumber& constant) {
  unsigned carry = 0;
  for (int i = kOctalDigits - 1; i >= 0; --i) {
    unsigned sum = static_cast<unsigned>(value.digits[i] - '0') + static_cast<unsigned>(constant.digits[i] - '0') + carry;
    // Two digits and a carry make at most 15, so the carry is 0 or 1: 7 + 1 leaves 0 and carries
    // 1. A carry out of the top digit is dropped.
    value.digits[i] = static_cast<char>('0' + (sum & 7));
    carry = sum >> 3;
  }
}

bool OctalSubtract(OctalNumber& value, const OctalNumber& constant) {
  int borrow = 0;
  for (int i = kOctalDigits - 1; i >= 0; --i) {
    int difference = (value.digits[i] - '0') - (constant.digits[i] - '0') - borrow;
    borrow = difference < 0 ? 1 : 0;
    // Masking a negative difference borrows eight: 0 - 1 gives 7 with a borrow.
    value.digits[i] = static_cast<char>('0' + (difference & 7));
  }
  return borrow != 0;
}

OctalNumber OctalOf(uint64_t value) {
  OctalNumber number;
  for (int i = kOctalDigits - 1; i >= 0; --i, value >>= 3) number.digits[i] = static_cast<char>('0' + (value & 7));
  return number;
}

uint64_t ValueOf(const OctalNumber& number) {
  uint64_t value = 0;
  for (char digit : number.digits) value = value << 3 | static_cast<uint64_t>(digit - '0');
  return value;
}

bool OctalToDosDateTime(const char* date_text, uint16_t* dos_date, uint16_t* dos_time) {
  OctalNumber value;
  int length = 0;
  while (date_text[length] != '\0') {
    // The top digit stays free, so the longest text accepted is one digit shorter than the number.
    if (date_text[length] < '0' || date_text[length] > '7' || length == kOctalDigits - 1) return false;
    ++length;
  }
  if (length == 0) return false;
  for (int i = 0; i < length; ++i) value.digits[kOctalDigits - length + i] = date_text[i];
  if (Shift(value, OffsetAt(static_cast<time_t>(ValueOf(value))), true)) return false;
  unsigned year = 1970;
  while (true) {
    OctalNumber length_of_year = OctalOf(uint64_t{IsLeapYear(year) ? 366u : 365u} * kDay);
    // A remainder of 365 days in a leap year does not fit 366, so the year stays and the day
    // becomes 31 December.
    if (CountDown(value, length_of_year, 1) == 0) break;
    // The DOS year field has seven bits counted from 1980, so 2107 is the last year it holds.
    if (++year > 2107) return false;
  }
  unsigned month = 1;
  while (month < 12 && CountDown(value, OctalOf(uint64_t{DaysInMonth(year, month)} * kDay), 1) == 1) ++month;
  unsigned day = 1 + CountDown(value, OctalOf(kDay), 30);
  unsigned hour = CountDown(value, OctalOf(kHour), 23);
  unsigned minute = CountDown(value, OctalOf(kMinute), 59);
  unsigned second = CountDown(value, OctalOf(1), 59);
  if (year < 1980) return false;
  *dos_date = static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
  *dos_time = static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
  return true;
}

bool OctalToFileDate(System& system, const char* date_text) {
  uint16_t date = 0, time = 0;
  // A rejected text leaves the file's date untouched.
  if (!OctalToDosDateTime(date_text, &date, &time)) return false;
  return system.slots.SetDateTime(slot::kTransfer, date, time) == 0;
}

void FileDateToOctal(uint16_t dos_date, uint16_t dos_time, char* text) {
  unsigned year = 1980u + (dos_date >> 9), month = (dos_date >> 5) & 15, day = dos_date & 31;
  unsigned hour = dos_time >> 11, minute = (dos_time >> 5) & 63, second = (dos_time & 31) * 2u;
  OctalNumber value;
  for (unsigned y = 1970; y < year; ++y) OctalAdd(value, OctalOf(uint64_t{IsLeapYear(y) ? 366u : 365u} * kDay));
  // The month field can hold up to 15, hence the second bound.
  for (unsigned m = 1; m < month && m <= 12; ++m) OctalAdd(value, OctalOf(uint64_t{DaysInMonth(year, m)} * kDay));
  for (unsigned d = 1; d < day; ++d) OctalAdd(value, OctalOf(kDay));
  for (unsigned h = 0; h < hour; ++h) OctalAdd(value, OctalOf(kHour));
  for (unsigned m = 0; m < minute; ++m) OctalAdd(value, OctalOf(kMinute));
  for (unsigned s = 0; s < second; ++s) OctalAdd(value, OctalOf(1));
  std::tm local{};
  local.tm_year = static_cast<int>(year) - 1900;
  local.tm_mon = static_cast<int>(month) - 1;
  local.tm_mday = static_cast<int>(day);
  local.tm_hour = static_cast<int>(hour);
  local.tm_min = static_cast<int>(minute);
  local.tm_sec = static_cast<int>(second);
  // Lets the library decide whether summer time applied at that local time.
  local.tm_isdst = -1;
  Shift(value, OffsetAt(std::mktime(&local)), false);
  // Leading zeros are dropped but the last digit stays, so zero becomes "0"; text needs room for
  // kOctalDigits + 1 characters.
  int first = 0;
  while (first < kOctalDigits - 1 && value.digits[first] == '0') ++first;
  int n = 0;
  for (int i = first; i < kOctalDigits; ++i) text[n++] = value.digits[i];
  text[n] = '\0';
}

}  // namespace peliotre
