/*
 * Runs the script commands for times, dates and pauses on a simulated machine and compares
 * memories, screen, clock and program position with fixed values. A test loads a short program
 * with Start, which also runs the check pass, puts its input into the memories and then steps the
 * program. SETTIME and ADDTIME share one case type and expand into named tests, while most others
 * loop over a local table and load a new program for each row. Pauses are measured on the
 * simulated clock in microseconds.
 */
#include <gtest/gtest.h>

#include "command_family_fixture.h"

namespace peliotre::testing {
namespace {

class TimeCommandsTest : public CommandFamilyTest {
 protected:
  // Time memories are numbered in the order of their TIMEM lines, so these two accessors hold only
  // while TMA is declared before TMB.
  TimeValue& Tma() { return script().memories.times[0]; }
  TimeValue& Tmb() { return script().memories.times[1]; }
  // TMA and TMB declared, the values set, then the one command and an END.
  void RunWithTimes(const std::string& line, const TimeValue& a, const TimeValue& b = {}) {
    // The command under test has index 4, END "1" index 5 and END "0" index 6. A condition that
    // holds goes on at 5 and one that fails skips to 6, so the final pc tells the outcome.
    Start({"TIMEM \"TMA\"", "TIMEM \"TMB\"", "MEM \"SEC\"", "WMEM \"TXT\"", line, "END \"1\"", "END \"0\""});
    // The values go in after loading and before the first step. The declarations at indexes 0 to 3
    // still run after this and leave them unchanged.
    Tma() = a;
    Tmb() = b;
    RunToEnd();
    EXPECT_EQ(messages.find("mistake"), std::string::npos) << messages;
  }
};

std::string Show(const TimeValue& t) {
  char text[40];
  // The widths are minimums filled with zeros, so year 7 becomes "0007". Comparing this text
  // instead of the structs lets a failed test print both dates in readable form.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

// One row for SETTIME or ADDTIME. The name becomes part of the test name, so it must be unique
// within its suite and hold only letters, digits and underscores. The argument is the part after
// "TMA,".
struct TimeCase {
  const char* name;
  const char* argument;
  TimeValue before;
  TimeValue after;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failed case would be printed as
// the raw bytes of the struct.
void PrintTo(const TimeCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds the parameter to a fixture that already derives from testing::Test;
// TestWithParam would bring in that base a second time.
class SettimeValues : public TimeCommandsTest, public ::testing::WithParamInterface<TimeCase> {};

// Each field is limited first and the date is put right afterwards. In "#2019,#2,#31,#25,#70" the
// hour becomes 23 and the minute 59, then February 31 runs three days past the 28th and gives
// March 3. An "=" keeps the old field, zero for month or day becomes 1, and the second is cleared
// even when all else is kept.
TEST_P(SettimeValues, LimitsThenNormalises) {
  const TimeCase& c = GetParam();
  RunWithTimes(std::string("SETTIME \"TMA,") + c.argument + "\"", c.before);
  EXPECT_EQ(Show(Tma()), Show(c.after));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettimeValues,
    ::testing::Values(
        TimeCase{"LimitedThenFebruary31IsMarch3", "#2019,#2,#31,#25,#70", {}, {2019, 3, 3, 23, 59, 0}},
        TimeCase{"LeapFebruary31IsMarch2", "#2020,#2,#31,#0,#0", {}, {2020, 3, 2, 0, 0, 0}},
        TimeCase{"EqualsKeepFieldsSecondCleared", "=,=,=,#12,=", {2019, 7, 5, 9, 30, 15}, {2019, 7, 5, 12, 30, 0}},
        TimeCase{"ZeroMonthAndDayBecomeOne", "#1999,#0,#0,#0,#0", {}, {1999, 1, 1, 0, 0, 0}},
        TimeCase{"April31IsMay1", "#2019,#4,#31,#8,#0", {}, {2019, 5, 1, 8, 0, 0}},
        TimeCase{"HexadecimalYear", "#H7E3,#12,#31,#23,#59", {}, {2019, 12, 31, 23, 59, 0}}),
    [](const ::testing::TestParamInfo<TimeCase>& case_info) { return std::string(case_info.param.name); });

class AddtimeSums : public TimeCommandsTest, public ::testing::WithParamInterface<TimeCase> {};

// The amounts are days, hours and minutes, and the seconds of the start value stay. 23:30 plus 45
// minutes is 24:15, which becomes 00:15 on the next day and here also moves the month and the
// year.
TEST_P(AddtimeSums, CarriesAcrossTheCalendar) {
  const TimeCase& c = GetParam();
  RunWithTimes(std::string("ADDTIME \"TMA,") + c.argument + "\"", c.before);
  EXPECT_EQ(Show(Tma()), Show(c.after));
}

// The amounts are limited to 255, 23 and 59 before the sum, so "#300,#99,#99" lands on the same
// day as 255 days. January 1 is day 1 of 2019, day 256 is reached, and the 243 days up to the end
// of August leave September 13.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddtimeSums,
    ::testing::Values(
        TimeCase{"LeapDay", "#1,#0,#0", {2020, 2, 28, 10, 0, 7}, {2020, 2, 29, 10, 0, 7}},
        TimeCase{"NoLeapDay", "#1,#0,#0", {2019, 2, 28, 10, 0, 7}, {2019, 3, 1, 10, 0, 7}},
        TimeCase{"CenturyWithoutLeapDay", "#1,#0,#0", {2100, 2, 28, 0, 0, 0}, {2100, 3, 1, 0, 0, 0}},
        TimeCase{"FourHundredYearsLeap", "#1,#0,#0", {2000, 2, 28, 0, 0, 0}, {2000, 2, 29, 0, 0, 0}},
        TimeCase{"MinutesIntoTheNewYear", "#0,#0,#45", {2019, 12, 31, 23, 30, 0}, {2020, 1, 1, 0, 15, 0}},
        TimeCase{"HoursIntoTheNextMonth", "#0,#5,#0", {2019, 4, 30, 20, 0, 0}, {2019, 5, 1, 1, 0, 0}},
        TimeCase{"ManyDaysOverMonths", "#255,#0,#0", {2019, 1, 1, 0, 0, 0}, {2019, 9, 13, 0, 0, 0}},
        TimeCase{"ValuesLimited", "#300,#99,#99", {2019, 1, 1, 0, 0, 0}, {2019, 9, 13, 23, 59, 0}},
        TimeCase{"EndOfMonthExactly", "#3,#0,#0", {2019, 1, 28, 0, 0, 0}, {2019, 1, 31, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<TimeCase>& case_info) { return std::string(case_info.param.name); });

// Without values the command copies the clock, and the second is kept at 15, unlike the form with
// five values, which clears it.
TEST_F(TimeCommandsTest, SettimeAloneTakesThePresentSecondsIncluded) {
  sys.host.clock.SetDate(DosDate{2019, 7, 5, 0});
  sys.host.clock.SetTime(DosTime{9, 30, 15, 40});
  RunWithTimes("SETTIME \"TMA\"", {});
  EXPECT_EQ(Show(Tma()), "2019-07-05 09:30:15");
}

// Fields count from the year down to the minute, so August 1 is later than July 31 although its
// day is smaller. Equal times and times that differ only in seconds are not later, and the program
// ends at index 6.
TEST_F(TimeCommandsTest, CmptimeIsTrueOnlyWhenTheFirstIsLater) {
  struct Case {
    const char* name;
    TimeValue a, b;
    bool later;
  } cases[] = {
      {"equal", {2019, 7, 5, 9, 30, 0}, {2019, 7, 5, 9, 30, 0}, false},
      {"seconds do not count", {2019, 7, 5, 9, 30, 59}, {2019, 7, 5, 9, 30, 0}, false},
      {"a minute later", {2019, 7, 5, 9, 31, 0}, {2019, 7, 5, 9, 30, 0}, true},
      {"a year earlier", {2018, 12, 31, 23, 59, 0}, {2019, 1, 1, 0, 0, 0}, false},
      {"month before day", {2019, 8, 1, 0, 0, 0}, {2019, 7, 31, 23, 59, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunWithTimes("CMPTIME \"TMA,TMB\"", c.a, c.b);
    EXPECT_EQ(pc(), c.later ? 5 : 6);
  }
}

// The result is TMB minus TMA in a 16-bit number memory. From 9:59:50 to 11:00:05 is 3615 seconds.
// A TMB that is earlier gives 0, and a span too long for the memory gives 65535: 18 hours are
// 64800 and fit, 19 hours would be 68400.
TEST_F(TimeCommandsTest, SubtimeCountsSecondsWithinADayOrAcrossMidnight) {
  struct Case {
    const char* name;
    TimeValue a, b;
    uint16_t seconds;
  } cases[] = {
      {"one second back", {2019, 7, 5, 9, 0, 1}, {2019, 7, 5, 9, 0, 0}, 0},
      {"same minute", {2019, 7, 5, 9, 0, 10}, {2019, 7, 5, 9, 0, 25}, 15},
      {"same hour", {2019, 7, 5, 9, 10, 30}, {2019, 7, 5, 9, 12, 15}, 105},
      {"hours apart", {2019, 7, 5, 9, 59, 50}, {2019, 7, 5, 11, 0, 5}, 3615},
      {"across midnight into February", {2019, 1, 31, 23, 59, 50}, {2019, 2, 1, 0, 0, 10}, 20},
      {"across the new year", {2019, 12, 31, 23, 0, 0}, {2020, 1, 1, 1, 0, 0}, 7200},
      {"two days later", {2019, 7, 5, 9, 0, 0}, {2019, 7, 7, 9, 0, 0}, 65535},
      {"nineteen hours", {2019, 7, 5, 9, 0, 0}, {2019, 7, 6, 4, 0, 0}, 65535},
      {"eighteen hours too long", {2019, 7, 5, 9, 0, 0}, {2019, 7, 6, 3, 0, 0}, 64800},
      {"not the last day of the month", {2019, 4, 30, 23, 0, 0}, {2019, 5, 2, 0, 0, 0}, 65535},
      {"earlier month", {2019, 7, 5, 9, 0, 0}, {2019, 6, 5, 9, 0, 0}, 0},
      {"two years", {2018, 12, 31, 23, 0, 0}, {2020, 1, 1, 0, 0, 0}, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunWithTimes("SUBTIME \"TMA,TMB,SEC\"", c.a, c.b);
    EXPECT_EQ(Number(0), c.seconds);
  }
}

// The seconds are never shown, and a blank follows the minutes. A year below 100 gets two digits,
// so year 7 is shown as "07".
TEST_F(TimeCommandsTest, DisptimeShowsTwoDigitFieldsAndTheLineEndUnlessSemicolon) {
  RunWithTimes("DISPTIME \"TMA\"", {2019, 7, 5, 9, 3, 44});
  EXPECT_EQ(Row(0, 0, 17), "2019/07/05 09:03 ");
  EXPECT_EQ(GetCursor(sys->screen).row, 1);
  EXPECT_EQ(GetCursor(sys->screen).column, 0);
  // The cursor is moved to a row of its own so that the second output can be told from the first.
  // With the semicolon it stays behind the 15 characters written.
  SetCursor(sys->screen, 5, 0);
  RunWithTimes("DISPTIME \"TMA;\"", {7, 12, 1, 0, 0, 0});
  EXPECT_EQ(Row(5, 0, 15), "07/12/01 00:00 ");
  EXPECT_EQ(GetCursor(sys->screen).row, 5);
  EXPECT_EQ(GetCursor(sys->screen).column, 15);
}

// The letters only select fields; the output order is year, month, day, hour, minute, second. "HD"
// therefore gives day 05 before hour 09, and the doubled letter in "IIS" writes the minute once.
TEST_F(TimeCommandsTest, WstimeWritesTheSelectedFieldsInFixedOrder) {
  struct Case {
    const char* letters;
    const char* text;
  } cases[] = {{"SIHDMY", "190705093015"}, {"Y", "19"}, {"IIS", "3015"}, {"HD", "0509"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    RunWithTimes(std::string("WSTIME \"TXT,TMA,") + c.letters + "\"", {2019, 7, 5, 9, 30, 15});
    EXPECT_EQ(Text(0), c.text);
  }
}

TEST_F(TimeCommandsTest, WeekReadsTheDayOfTheWeek) {
  sys.host.clock.SetDate(DosDate{2019, 7, 5, 0});
  // The time memories stay at their defaults because WEEK reads the clock. Its answer goes to SEC,
  // which is number memory 0.
  RunWithTimes("WEEK \"SEC\"", {});
  EXPECT_EQ(Number(0), 5) << "5 July 2019 was a Friday";
}

// Input from a memory reports a refusal by writing "ER" over that memory, while a refused literal
// leaves TXT alone. Only the first eight characters of a date are read, so "20200229xyz" is
// accepted and stays as it was. Setting the date leaves the time, and setting the time leaves the
// date.
TEST_F(TimeCommandsTest, SysdateAndSystimeSetTheClockOrReportInvalidInput) {
  struct Case {
    const char* name;
    const char* line;
    const char* memory_before;
    const char* memory_after;
    const char* clock_after;
  } cases[] = {
      {"date literal", "SYSDATE \"20190705\"", "", "", "2019-07-05 12:00:00"},
      {"date from memory", "SYSDATE \"$TXT\"", "20200229xyz", "20200229xyz", "2020-02-29 12:00:00"},
      {"rejected date", "SYSDATE \"20190230\"", "", "", "2026-12-22 12:00:00"},
      {"date with a dash", "SYSDATE \"$TXT\"", "2019-07-05", "ER", "2026-12-22 12:00:00"},
      {"year out of range", "SYSDATE \"$TXT\"", "20800101", "ER", "2026-12-22 12:00:00"},
      {"time literal", "SYSTIME \"093015\"", "", "", "2026-12-22 09:30:15"},
      {"time from memory", "SYSTIME \"$TXT\"", "235959", "235959", "2026-12-22 23:59:59"},
      {"second 60", "SYSTIME \"$TXT\"", "235960", "ER", "2026-12-22 12:00:00"},
      {"short time", "SYSTIME \"$TXT\"", "1230", "ER", "2026-12-22 12:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An accepted case moves the clock, so it is set back for every row; a refused row must show
    // exactly this starting value.
    sys.host.clock.SetDate(DosDate{2026, 12, 22, 0});
    sys.host.clock.SetTime(DosTime{12, 0, 0, 0});
    Start({"WMEM \"TXT\"", c.line, "END \"1\""});
    SetText(0, c.memory_before);
    RunToEnd();
    EXPECT_EQ(pc(), 2) << "the program goes on in every case";
    EXPECT_EQ(Text(0), c.memory_after);
    DosDate date = sys.host.clock.Date();
    DosTime time = sys.host.clock.TimeOfDay();
    EXPECT_EQ(Show(TimeValue{date.year, date.month, date.day, time.hour, time.minute, time.second}), c.clock_after);
  }
}

// The letter's place in the alphabet times 20 ms is the length: A is 20, H is the eighth and gives
// 160, Z gives 520. The whole pause happens inside one turn, with less than 20 ms allowed on top.
TEST_F(TimeCommandsTest, TimeWithALetterPausesInOneTurn) {
  struct Case {
    const char* argument;
    uint64_t at_least_micros;
  } cases[] = {{"A", 20'000}, {"H", 160'000}, {"Z", 520'000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    Start({std::string("TIME \"") + c.argument + "\"", "END \"0\""});
    uint64_t before = Micros();
    EXPECT_EQ(StepsOnLine(0), 1u);
    uint64_t paused = Micros() - before;
    EXPECT_GT(paused, c.at_least_micros);
    EXPECT_LT(paused, c.at_least_micros + 20'000);
  }
}

// The number counts seconds of four slices each, so 3 gives 12 and 255 gives 1020. Zero is the
// exception with two slices, half a second. H0A is hexadecimal for 10 and gives 40.
TEST_F(TimeCommandsTest, TimeWithANumberPausesInQuarterSecondSlicesOnePerTurn) {
  struct Case {
    const char* argument;
    unsigned slices;
  } cases[] = {{"0", 2}, {"3", 12}, {"H0A", 40}, {"255", 1020}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    Start({std::string("TIME \"") + c.argument + "\"", "END \"0\""});
    uint64_t before = Micros();
    // One turn per slice, and one more that finds none left.
    EXPECT_EQ(StepsOnLine(0), c.slices + 1);
    EXPECT_GE(Micros() - before, c.slices * 250'000ull);
    EXPECT_LT(Micros() - before, c.slices * 270'000ull);
  }
}

// A transfer in the background keeps its pace while a program pauses: the
// pause steps it on every 10 ms wake, and lasts as long as without it.
TEST_F(TimeCommandsTest, APauseStepsTheBackgroundTransferEveryTenMilliseconds) {
  // Static storage lets the lambda count without capturing anything.
  static unsigned steps;
  system().background_step = [](System&) { ++steps; };
  system().transfer.send_running = true;
  struct Case {
    const char* argument;
    uint64_t at_least_micros;
  } cases[] = {{"Z", 520'000}, {"1", 1'000'000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    Start({std::string("TIME \"") + c.argument + "\"", "END \"0\""});
    // Cleared after Start so that steps taken while loading do not count towards the pause.
    steps = 0;
    uint64_t before = Micros();
    StepsOnLine(0);
    uint64_t paused = Micros() - before;
    EXPECT_GT(paused, c.at_least_micros);
    EXPECT_LT(paused, c.at_least_micros * 108 / 100);
    // A pause of 520 ms must bring at least 50 steps; the 2 taken off allow for partial intervals
    // at both ends.
    EXPECT_GE(steps, paused / 10'000 - 2);
  }
  system().transfer.send_running = false;
}

// Beside a transfer that counts seconds (it is woken by its bytes), a pause
// sleeps to the transfer's next second or its own end, and lasts as long.
TEST_F(TimeCommandsTest, APauseBesideATransferCountingSecondsSleepsToItsMoments) {
  system().background_step = [](System& s) { s.platform.clock.Want(Clock::Due::kNextSecond); };
  system().transfer.send_running = true;
  Start({"TIME \"5\"", "END \"0\""});
  // Only waits during the pause count. Waking every 10 ms for five seconds would take about 500
  // waits, far above the limit of 50.
  int waits_before = sys.host.idle.waits;
  uint64_t before = Micros();
  StepsOnLine(0);
  uint64_t paused = Micros() - before;
  EXPECT_GE(paused, 20 * 250'000ull);
  EXPECT_LT(paused, 20 * 270'000ull);
  // Twenty slices, each ending at most once more at a change of the seconds.
  EXPECT_LE(sys.host.idle.waits - waits_before, 50);
  system().transfer.send_running = false;
}

TEST_F(TimeCommandsTest, TimeResetsTheSecondCounterWhenItEnds) {
  Start({"TIME \"A\"", "TIME \"0\"", "END \"0\""});
  for (const char* form : {"letter", "number"}) {
    SCOPED_TRACE(form);
    // Both fields are set again for each form, because the letter form has already cleared them
    // when the number form starts.
    script().wait_counter.count = 4;
    script().wait_counter.expired = 1;
    StepsOnLine(pc());
    EXPECT_EQ(script().wait_counter.count, 0);
    EXPECT_EQ(script().wait_counter.expired, 0);
  }
}

TEST_F(TimeCommandsTest, StoppingAPauseClearsItsSlices) {
  Start({"TIME \"9\"", "END \"0\""});
  Step();
  // One turn uses up at most part of the 36 slices of TIME "9". This makes sure that something is
  // left to clear, or the last check would prove nothing.
  ASSERT_GT(script().pause_slices, 0);
  StopProgram(system());
  EXPECT_EQ(script().pause_slices, 0);
}

// The names TMA, TMB, SEC and TXT are all declared, so these rows fail by their own arguments:
// wrong number of values, a memory of the wrong kind, an unknown name or a value out of range.
// WSTIME takes one to six letters; seven are refused, though a repeated letter alone is not.
TEST_F(TimeCommandsTest, MalformedArgumentsAreRefusedByTheCheck) {
  struct Case {
    const char* line;
    const char* keyword;
  } cases[] = {
      {"TIME \"256\"", "TIME"},
      {"TIME \"a\"", "TIME"},
      {"TIME \"#5\"", "TIME"},
      {"SETTIME \"TMA,#2019,#7,#5,#9\"", "SETTIME"},
      {"SETTIME \"TMA,#2019,#7,#5,#9,#0,#0\"", "SETTIME"},
      {"SETTIME \"TMA,#2019,,#5,#9,#0\"", "SETTIME"},
      {"SETTIME \"TMX\"", "SETTIME"},
      {"SETTIME \"TM\"", "SETTIME"},
      {"ADDTIME \"TMA,#1,#0\"", "ADDTIME"},
      {"ADDTIME \"TMA,=,#0,#0\"", "ADDTIME"},
      {"CMPTIME \"TMA\"", "CMPTIME"},
      {"SUBTIME \"TMA,TMB,#5\"", "SUBTIME"},
      {"SUBTIME \"TMA,TMB,TXT\"", "SUBTIME"},
      {"WSTIME \"TXT,TMA,\"", "WSTIME"},
      {"WSTIME \"TXT,TMA,YMDHISY\"", "WSTIME"},
      {"WSTIME \"TXT,TMA,YX\"", "WSTIME"},
      {"WEEK \"TMA\"", "WEEK"},
      {"SYSDATE \"$NONE\"", "SYSDATE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ExpectRefused({"TIMEM \"TMA\"", "TIMEM \"TMB\"", "MEM \"SEC\"", "WMEM \"TXT\"", c.line, "END \"0\""}, c.keyword);
  }
}

TEST_F(TimeCommandsTest, TheCheckChangesNoMemoryAndNoClock) {
  // Noon differs from the 01:02:03 in the program, so a SYSTIME carried out by the check would
  // change the hour to 1.
  sys.host.clock.SetTime(DosTime{12, 0, 0, 0});
  uint64_t before = Micros();
  // The check pass runs every line; the program is then started, not stepped.
  Start({"TIMEM \"TMA\"", "SETTIME \"TMA,#2019,#7,#5,#9,#0\"", "SYSTIME \"010203\"", "TIME \"9\"",
         "TIME \"Z\"", "END \"0\""});
  EXPECT_EQ(Show(Tma()), Show(TimeValue{}));
  EXPECT_EQ(sys.host.clock.TimeOfDay().hour, 12);
  EXPECT_LT(Micros() - before, 100'000u) << "no pause during the check";
}

}  // namespace
}  // namespace peliotre::testing
