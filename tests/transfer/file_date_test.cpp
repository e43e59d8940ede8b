/*
 * Checks the conversion between packed DOS dates in local time and Unix seconds written in octal,
 * and the carry and borrow of the octal numbers. The result depends on the process-wide TZ
 * setting, so a conversion test calls UseZone first and the fixture restores the old zone
 * afterwards. Expected values come from small helpers that pack dates and print octal on their
 * own. The zone table runs each date in both directions against a fixed count of seconds, so two
 * errors that cancel out cannot pass.
 */
#include "transfer/file_date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace peliotre {
namespace {

// Runs each case in a named host time zone and puts the old one back.
class FileDateTest : public ::testing::Test {
 protected:
  // tzset makes the C library read the changed TZ. The sign in these strings counts westward:
  // JST-9 is nine hours east of UTC, EST5 five hours west.
  void UseZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_zone_.c_str(), 1);
    } else {
      // An unset TZ means the system's default zone, which an empty TZ does not, so the two are
      // restored differently.
      unsetenv("TZ");
    }
    tzset();
  }
  // Seven bits of years since 1980, four of month, five of day: 2000-02-29 gives 20 * 512 + 2 * 32
  // + 29 = 10333.
  static uint16_t Date(unsigned year, unsigned month, unsigned day) {
    return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
  }
  static uint16_t Time(unsigned hour, unsigned minute, unsigned second) {
    return static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
  }
  static std::string Octal(uint64_t value) {
    // 64 bits need at most 22 octal digits, plus the terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%llo", static_cast<unsigned long long>(value));
    return text;
  }
  std::string ToOctal(uint16_t date, uint16_t time) {
    char text[14];
    FileDateToOctal(date, time, text);
    return text;
  }

 private:
  const char* saved_ = std::getenv("TZ");
  // Copied at construction, because setenv may invalidate the text getenv returned. After that
  // saved_ only tells whether TZ was set.
  std::string saved_zone_ = saved_ ? saved_ : "";
};

TEST_F(FileDateTest, OctalArithmeticCarriesAndBorrowsAcrossAllDigits) {
  OctalNumber value = OctalOf(07777);
  OctalAdd(value, OctalOf(1));
  EXPECT_EQ(ValueOf(value), 010000u);
  EXPECT_FALSE(OctalSubtract(value, OctalOf(010000)));
  EXPECT_EQ(ValueOf(value), 0u);
  EXPECT_TRUE(OctalSubtract(value, OctalOf(1)));  // modulo 8^13
  EXPECT_EQ(ValueOf(value), (uint64_t{1} << 39) - 1);
}

TEST_F(FileDateTest, NineHoursEastKeepsTheClassicValues) {
  UseZone("JST-9");
  // Midnight in this zone is 15:00 UTC the day before, 315500400 seconds, which is 2263423560 in
  // octal.
  EXPECT_EQ(ToOctal(Date(1980, 1, 1), Time(0, 0, 0)), "2263423560");
  uint16_t date = 0, time = 0;
  ASSERT_TRUE(OctalToDosDateTime("2263423560", &date, &time));
  EXPECT_EQ(date, Date(1980, 1, 1));
  EXPECT_EQ(time, Time(0, 0, 0));
}

struct ZoneCase {
  const char* name;
  const char* zone;
  unsigned year, month, day, hour, minute, second;
  int64_t unix_seconds;
};

class FileDateZones : public FileDateTest, public ::testing::WithParamInterface<ZoneCase> {};

// Both directions at once: the local date and the UTC seconds it names.
TEST_P(FileDateZones, ConvertsBothWays) {
  const ZoneCase& c = GetParam();
  UseZone(c.zone);
  uint16_t date = Date(c.year, c.month, c.day), time = Time(c.hour, c.minute, c.second);
  EXPECT_EQ(ToOctal(date, time), Octal(static_cast<uint64_t>(c.unix_seconds)));
  uint16_t got_date = 0, got_time = 0;
  ASSERT_TRUE(OctalToDosDateTime(Octal(static_cast<uint64_t>(c.unix_seconds)).c_str(), &got_date, &got_time));
  EXPECT_EQ(got_date, date);
  EXPECT_EQ(got_time, time);
}

// The cases cover the leap day of 2000, its absence in 2100, a UTC date one day ahead of the local
// one (19:00 at EST5), and both sides of summer time. The last is the end of the DOS range, whose
// seconds no longer fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Dates, FileDateZones,
    ::testing::Values(ZoneCase{"Utc1980", "UTC0", 1980, 1, 1, 0, 0, 0, 315532800},
                      ZoneCase{"LeapDay2000", "UTC0", 2000, 2, 29, 12, 30, 44, 951827444},
                      ZoneCase{"NotLeap2100", "UTC0", 2100, 3, 1, 0, 0, 0, 4107542400},
                      ZoneCase{"WestOfGreenwich", "EST5", 2026, 12, 23, 19, 0, 0, 1798070400},
                      ZoneCase{"SummerTime", "CET-1CEST,M3.5.0,M10.5.0/3", 2026, 7, 1, 14, 0, 0, 1782907200},
                      ZoneCase{"WinterTime", "CET-1CEST,M3.5.0,M10.5.0/3", 2026, 1, 1, 13, 0, 0, 1767268800},
                      ZoneCase{"LastDos2107", "UTC0", 2107, 12, 31, 23, 59, 58, 4354819198}),
    [](const ::testing::TestParamInfo<ZoneCase>& param) { return std::string(param.param.name); });

TEST_F(FileDateTest, OddSecondsDateTheFileOneSecondEarlier) {
  UseZone("UTC0");
  uint16_t date = 0, time = 0;
  ASSERT_TRUE(OctalToDosDateTime(Octal(951827445).c_str(), &date, &time));
  EXPECT_EQ(time, Time(12, 30, 44));
}

TEST_F(FileDateTest, DatesDosCannotHoldAndBadTextSetNothing) {
  UseZone("UTC0");
  uint16_t date = 7, time = 7;
  // The numbers here fall in 1970, before DOS dates begin, or after 2107: 40344242200 is
  // 4354819200, the first second of 2108. The 7s show that a refusal leaves both outputs
  // untouched.
  for (const char* text : {"", "0", "1234567", "8", "12a", "7777777777777", "40344242200"}) {
    EXPECT_FALSE(OctalToDosDateTime(text, &date, &time)) << text;
    EXPECT_EQ(date, 7);
    EXPECT_EQ(time, 7);
  }
}

}  // namespace
}  // namespace peliotre
