/*
 * Runs tables of dates and times through the test clock and the system clock and compares their
 * answers with the expected ones. The test clock is also read back, to show that an accepted value
 * is stored and a refused one leaves the old value. For the system clock only the answer is
 * checked. Each row gets new clocks, so no row depends on another.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace peliotre {
namespace {

// Both clocks refuse what DOS refuses, and a refused setting changes nothing.
TEST(Clock, SettingRefusesDatesAndTimesDosRefuses) {
  struct DateCase {
    DosDate date;
    bool accepted;
  };
  // The years run from 1980 to 2099, with a day outside at each end. February 29 is accepted in
  // 2024 and 2000, which are leap years, and refused in 2026. The fourth field of the date is not
  // compared.
  const DateCase dates[] = {
      {{2024, 2, 29, 0}, true},   {{2000, 2, 29, 0}, true},  {{2026, 2, 29, 0}, false},
      {{2026, 4, 31, 0}, false},  {{2026, 12, 31, 0}, true}, {{2026, 13, 1, 0}, false},
      {{2026, 0, 1, 0}, false},   {{2026, 1, 0, 0}, false},  {{1979, 12, 31, 0}, false},
      {{1980, 1, 1, 0}, true},    {{2099, 12, 31, 0}, true}, {{2100, 1, 1, 0}, false},
  };
  for (const DateCase& c : dates) {
    TestClock test_clock;
    DosDate before = test_clock.Date();
    EXPECT_EQ(test_clock.SetDate(c.date), c.accepted) << c.date.year << "/" << int(c.date.month) << "/" << int(c.date.day);
    DosDate after = test_clock.Date();
    DosDate expected = c.accepted ? c.date : before;
    EXPECT_EQ(after.year, expected.year);
    EXPECT_EQ(after.month, expected.month);
    EXPECT_EQ(after.day, expected.day);
    SystemClock system_clock;
    EXPECT_EQ(system_clock.SetDate(c.date), c.accepted);
  }

  struct TimeCase {
    DosTime time;
    bool accepted;
  };
  // The largest value of each field is accepted together in the first row; the refused rows each
  // put one field one step too high.
  const TimeCase times[] = {
      {{23, 59, 59, 99}, true}, {{0, 0, 0, 0}, true},    {{24, 0, 0, 0}, false},
      {{12, 60, 0, 0}, false},  {{12, 0, 60, 0}, false}, {{12, 0, 0, 100}, false},
  };
  for (const TimeCase& c : times) {
    TestClock test_clock;
    DosTime before = test_clock.TimeOfDay();
    EXPECT_EQ(test_clock.SetTime(c.time), c.accepted) << int(c.time.hour) << ":" << int(c.time.minute);
    DosTime after = test_clock.TimeOfDay();
    DosTime expected = c.accepted ? c.time : before;
    EXPECT_EQ(after.hour, expected.hour);
    EXPECT_EQ(after.minute, expected.minute);
    EXPECT_EQ(after.second, expected.second);
    EXPECT_EQ(after.hundredths, expected.hundredths);
    SystemClock system_clock;
    EXPECT_EQ(system_clock.SetTime(c.time), c.accepted);
  }
}

}  // namespace
}  // namespace peliotre
