/*
 * Supplies the PC's date, time of day, timer ticks and waits from two sources: the host's clocks,
 * and a counter that tests move by hand. In the system clock the wall time is the host's time plus
 * an offset, and setting the date or time changes only that offset. Its ticks and microseconds
 * come from the steady clock instead, so such a change does not touch them. The test clock's
 * sleeps return without real waiting once the counter has moved. Both clocks refuse the same dates
 * and times through shared checks.
 */
#include "platform/clock.h"

#include <sys/time.h>

#include <cmath>
#include <ctime>
#include <thread>

namespace peliotre {
namespace {

// mktime works out tm_wday from the other fields. Noon keeps the result on the same day even when
// a summer-time rule shifts the hour by one.
uint8_t WeekdayOf(int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  std::mktime(&tm);
  return static_cast<uint8_t>(tm.tm_wday);
}

// What DOS functions 2Bh and 2Dh accept: a date of 1980..2099 that the
// calendar has, and a time of day.
bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// The month is checked before it indexes the table. 29 February 2024 passes because the length
// becomes 28 + 1; the same day in 2023 is refused.
bool ValidDate(const DosDate& date) {
  static constexpr uint8_t kMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (date.year < 1980 || date.year > 2099 || date.month < 1 || date.month > 12 || date.day < 1) return false;
  int length = kMonthLength[date.month - 1] + (date.month == 2 && IsLeapYear(date.year) ? 1 : 0);
  return date.day <= length;
}

bool ValidTime(const DosTime& time) {
  return time.hour < 24 && time.minute < 60 && time.second < 60 && time.hundredths < 100;
}

std::tm LocalTm(std::chrono::system_clock::time_point point) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(point);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  return tm;
}

}  // namespace

std::chrono::system_clock::time_point SystemClock::Now() const {
  return std::chrono::system_clock::now() + offset_;
}

// The reference is to the one cached record, which a call for another second overwrites, so
// callers copy the fields out at once. The second passed in already includes the offset, so
// setting the clock needs no clearing of the cache.
const std::tm& SystemClock::LocalTimeOf(std::time_t second) {
  if (second != cached_second_) {
    localtime_r(&second, &cached_tm_);
    cached_second_ = second;
  }
  return cached_tm_;
}

DosTime SystemClock::TimeOfDay() {
  auto now = Now();
  const std::tm& tm = LocalTimeOf(std::chrono::system_clock::to_time_t(now));
  // Taken from the same reading as the second, so that the two parts agree at a second's turn; 987
  // ms give 98 hundredths.
  auto since_second = now.time_since_epoch() % std::chrono::seconds(1);
  auto hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(since_second).count() / 10;
  return DosTime{static_cast<uint8_t>(tm.tm_hour), static_cast<uint8_t>(tm.tm_min),
                 static_cast<uint8_t>(tm.tm_sec), static_cast<uint8_t>(hundredths)};
}

DosDate SystemClock::Date() {
  const std::tm& tm = LocalTimeOf(std::chrono::system_clock::to_time_t(Now()));
  return DosDate{static_cast<uint16_t>(tm.tm_year + 1900), static_cast<uint8_t>(tm.tm_mon + 1),
                 static_cast<uint8_t>(tm.tm_mday), static_cast<uint8_t>(tm.tm_wday)};
}

uint64_t SystemClock::Ticks() {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  double seconds = std::chrono::duration<double>(since).count();
  return static_cast<uint64_t>(std::floor(seconds * kTicksPerSecond));
}

uint64_t SystemClock::EpochMillis() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Now().time_since_epoch()).count());
}

uint64_t SystemClock::Micros() {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

void SystemClock::Sleep(std::chrono::microseconds length) {
  if (length.count() <= 0) return;
  // The pacing of each sent byte (25 us) and the register waits are busy
  // loops on the PC: a sleep that short comes back late (the wake-up alone
  // takes tens of microseconds), so it is waited out on the clock.
  constexpr auto kWaitedOut = std::chrono::microseconds(50);
  if (length <= kWaitedOut) {
    auto until = std::chrono::steady_clock::now() + length;
    while (std::chrono::steady_clock::now() < until) {
    }
    return;
  }
  std::this_thread::sleep_for(length);
}

bool SystemClock::SetDate(const DosDate& date) {
  if (!ValidDate(date)) return false;
  std::tm tm = LocalTm(Now());
  tm.tm_year = date.year - 1900;
  tm.tm_mon = date.month - 1;
  tm.tm_mday = date.day;
  // Lets mktime decide whether summer time holds on the new date; the old date's flag could move
  // the hour by one.
  tm.tm_isdst = -1;
  std::time_t wanted = std::mktime(&tm);
  if (wanted == static_cast<std::time_t>(-1)) return false;
  auto now = Now();
  // The calendar fields hold whole seconds only, so the running fraction is carried over.
  auto fraction = now.time_since_epoch() % std::chrono::seconds(1);
  auto target = std::chrono::system_clock::from_time_t(wanted) + fraction;
  // Now() adds offset_, so growing it by the distance to the target makes the next reading
  // continue from there: one day ahead adds 86400 s.
  offset_ += target - now;
  return true;
}

bool SystemClock::SetTime(const DosTime& time) {
  if (!ValidTime(time)) return false;
  std::tm tm = LocalTm(Now());
  tm.tm_hour = time.hour;
  tm.tm_min = time.minute;
  tm.tm_sec = time.second;
  tm.tm_isdst = -1;
  std::time_t wanted = std::mktime(&tm);
  if (wanted == static_cast<std::time_t>(-1)) return false;
  auto target = std::chrono::system_clock::from_time_t(wanted) +
                std::chrono::milliseconds(time.hundredths * 10);
  // The process keeps its own offset: changing the machine's clock would
  // need privileges a terminal program should not ask for.
  offset_ += target - Now();
  return true;
}

DosTime TestClock::TimeOfDay() {
  uint64_t day = MicrosOfDay();
  uint64_t total_seconds = day / 1'000'000;
  // At 43,201,100,000 us the seconds are 43201, giving 12:00:01, and 4,320,110 % 100 gives 10
  // hundredths.
  return DosTime{static_cast<uint8_t>(total_seconds / 3600), static_cast<uint8_t>(total_seconds / 60 % 60),
                 static_cast<uint8_t>(total_seconds % 60), static_cast<uint8_t>(day / 10'000 % 100)};
}

DosDate TestClock::Date() { return date_; }

uint64_t TestClock::Ticks() {
  return static_cast<uint64_t>(std::floor(static_cast<double>(micros_) / 1e6 * kTicksPerSecond));
}

bool TestClock::SetDate(const DosDate& date) {
  if (!ValidDate(date)) return false;
  date_ = date;
  // The caller's weekday is ignored and worked out anew.
  date_.weekday = WeekdayOf(date.year, date.month, date.day);
  return true;
}

bool TestClock::SetTime(const DosTime& time) {
  if (!ValidTime(time)) return false;
  // Whole days already counted stay in micros_; only the part within the day is replaced.
  uint64_t day_start = micros_ - MicrosOfDay();
  micros_ = day_start + (uint64_t{time.hour} * 3600 + uint64_t{time.minute} * 60 + time.second) * 1'000'000 +
            uint64_t{time.hundredths} * 10'000;
  return true;
}

void TestClock::Advance(std::chrono::microseconds length) {
  if (length.count() > 0) {
    micros_ += static_cast<uint64_t>(length.count());
    moved_ += static_cast<uint64_t>(length.count());
  }
  // Runs even when the length is zero or negative and nothing moved. A hook that sleeps on this
  // clock enters Advance again.
  if (hook_) hook_(hook_context_);
}

}  // namespace peliotre
