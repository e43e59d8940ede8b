// The time commands: pauses, time memories with calendar arithmetic, the day
// of the week, and setting the date and the time of day.
#include "common/text_ops.h"
#include "core/system.h"
#include "screen/display.h"
#include "script/commands/argument_cursor.h"
#include "script/commands/handlers.h"
#include "script/interpreter.h"
#include "script/parsing.h"
#include "ui/modal_wait.h"

namespace peliotre {

namespace {

// February stands at its common length; MonthLength adds the leap day.
constexpr uint8_t kMonthLengthTable[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Four slices make one second. HandleTime spends one slice per turn, so a long pause gives control
// back between slices.
constexpr uint8_t kPauseSliceHundredths = 25;
// The largest number a numeric memory can hold, which also serves as the answer for every longer
// difference.
constexpr uint16_t kLongestDifference = 0xFFFF;


// 2024 and 2000 are leap years, 2100 is not: a full century counts only when it divides by 400.
bool IsLeapYear(unsigned year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// A month outside 1..12 (a memory never set) has no days.
unsigned MonthLength(unsigned year, unsigned month) {
  if (month < 1 || month > 12) return 0;
  return kMonthLengthTable[month - 1] + (month == 2 && IsLeapYear(year) ? 1u : 0u);
}

// The time memory named at the cursor, looked up on every execution; the
// cursor stays on the name's terminator.
TimeValue* ReadTimeMemory(System& system, uint8_t* terminator) {
  // The declaration gives the number of the memory, counted from 1, and the result points to the
  // live memory, so handlers change it in place. A null result becomes a command error in the
  // check pass too, so an undeclared name is caught before the script runs.
  if (ReadName(system, terminator) != 0) return nullptr;
  Declaration found;
  if (LookupDeclaration(system, command::TIMEM, &found) != 0) return nullptr;
  uint8_t number = ArgumentByte(system, found.number_position);
  if (number < 1 || number > kTimeMemoryCount) return nullptr;
  return &system.script.memories.times[number - 1];
}

// A numeric memory after the character at the cursor; '#' is refused.
bool ReadNumericTarget(System& system, uint8_t* memory) {
  ValueOperand operand;
  // The target receives a result, so a plain number makes no sense here even though
  // ReadValueOperand can read one.
  if (ReadValueOperand(system, &operand) != 0 || !operand.is_memory) return false;
  *memory = operand.memory;
  return true;
}

// A pause as long as ClockPause's. While a transfer runs it keeps its pace:
// the background step runs on every wake of a modal sleep (a received byte,
// room in the transmit ring, the moment the transfer counts, at most the
// rest of the pause), and at once again while the send has a block to hand
// out, as the main loop's turns would.
void PauseKeepingTransfer(System& system, uint8_t hundredths) {
  Clock& clock = system.platform.clock;
  if (!system.transfer.Runs()) return ClockPause(clock, hundredths);
  // Time is summed from changes of the hundredths reading, which starts again every second, so no
  // sleep may last a whole second. The callers pass at most 52, for the letter Z, which gives a
  // longest sleep of 530 milliseconds.
  uint8_t last = clock.TimeOfDay().hundredths;
  unsigned sum = 0;
  // The sum has to exceed the wanted length, because the first change may come right after the
  // first reading and count for nearly nothing. The sleep covers the same extra hundredth: 260
  // milliseconds for a slice of 25.
  while (sum <= hundredths) {
    if (!BackgroundStep(system)) ModalSleep(system, static_cast<int>(10 * (hundredths + 1 - sum)));
    uint8_t now = clock.TimeOfDay().hundredths;
    if (now != last) {
      sum += ElapsedHundredths(last, now);
      last = now;
    }
  }
}

// Starts the script's wait counter again with the limit it already has, so that a wait begins
// afresh after a TIME pause. HandleTime calls it at the end of both kinds of pause.
void ResetSecondCounter(System& system) {
  SecondCounter& counter = system.script.wait_counter;
  StartSecondCounter(counter, counter.limit);
}

// --- Calendar arithmetic ------------------------------------------------

void StepMonth(TimeValue& time) {
  if (++time.month > 12) {
    time.month = 1;
    ++time.year;
  }
}

// The day is stepped first and then measured: 28 February 2023 becomes 29, which is over 28, and
// so turns into 1 March. StepMonth carries into the year after December.
void AdvanceDay(TimeValue& time) {
  if (++time.day > MonthLength(time.year, time.month)) {
    time.day = 1;
    StepMonth(time);
  }
}

void AdvanceHour(TimeValue& time) {
  if (++time.hour > 23) {
    time.hour = 0;
    AdvanceDay(time);
  }
}

// Carries until a whole pass changes nothing.
void Normalise(TimeValue& time) {
  // One carry can cause another, so the passes repeat. 31 February 2023 is over 28 days and
  // becomes 3 March, and the next pass finds nothing left to do.
  bool changed = true;
  while (changed) {
    changed = false;
    if (time.minute > 59) {
      time.minute = static_cast<uint8_t>(time.minute - 60);
      ++time.hour;
      changed = true;
    }
    if (time.hour > 23) {
      time.hour = static_cast<uint8_t>(time.hour - 24);
      ++time.day;
      changed = true;
    }
    // The month first, so that the day is measured against a real month.
    if (time.month > 12) {
      time.month = static_cast<uint8_t>(time.month - 12);
      ++time.year;
      changed = true;
    }
    // For month 0 the length is 0, so the day stays as it is and the month moves on to 1. The next
    // pass then measures the day against January.
    unsigned length = MonthLength(time.year, time.month);
    if (time.day > length) {
      time.day = static_cast<uint8_t>(time.day - length);
      ++time.month;
      changed = true;
    }
  }
}

void AddDuration(TimeValue& time, unsigned days, unsigned hours, unsigned minutes) {
  // Goes forward month by month. 30 January plus 5 days uses up the 1 day left, moves to day 0 of
  // February with 4 days to go and ends on 4 February. After the first step the month is a real
  // one with at least 28 days, so the loop ends.
  while (true) {
    unsigned length = MonthLength(time.year, time.month);
    unsigned remaining = length > time.day ? length - time.day : 0;
    if (days <= remaining) break;
    days -= remaining;
    StepMonth(time);
    time.day = 0;
  }
  time.day = static_cast<uint8_t>(time.day + days);
  // One carry is enough for the hours and one for the minutes, because HandleAddtime limits the
  // added values to 23 and 59. The days go first, so that a carry past midnight starts from the
  // new date.
  unsigned hour = time.hour + hours;
  if (hour >= 24) {
    AdvanceDay(time);
    hour -= 24;
  }
  time.hour = static_cast<uint8_t>(hour);
  unsigned minute = time.minute + minutes;
  if (minute >= 60) {
    // This carry may run through the hour, day, month and year: 23:50 plus 20 minutes gives 00:10
    // on the next day.
    AdvanceHour(time);
    minute -= 60;
  }
  time.minute = static_cast<uint8_t>(minute);
}

// Year, month, day, hour and minute; the seconds do not count.
bool IsLater(const TimeValue& a, const TimeValue& b) {
  const unsigned first[] = {a.year, a.month, a.day, a.hour, a.minute};
  const unsigned second[] = {b.year, b.month, b.day, b.hour, b.minute};
  // The fields run from the largest unit to the smallest, so the first difference decides. Equal
  // times are not later.
  for (unsigned i = 0; i < 5; ++i) {
    if (first[i] != second[i]) return first[i] > second[i];
  }
  return false;
}

// Seconds can push a sum over the limit even after the earlier tests: 00:00:00 to 18:12:59 is
// 65579 seconds and is returned as 65535.
uint16_t Limited(long value) { return value > kLongestDifference ? kLongestDifference : static_cast<uint16_t>(value); }

// Seconds from a to b within a day or across one midnight: 0 when b is
// earlier, 65535 when the step is longer than the count can hold.
uint16_t SecondsBetween(const TimeValue& a, const TimeValue& b) {
  bool crossing = false;
  if (b.year < a.year) return 0;
  if (b.year > a.year) {
    // Apart from the same day, only the step to the very next day is counted, and at the turn of a
    // year that can only be 31 December to 1 January.
    bool new_year = b.year - a.year == 1 && a.month == 12 && a.day == 31 && b.month == 1 && b.day == 1;
    if (!new_year) return kLongestDifference;
    crossing = true;
  } else if (b.month < a.month) {
    return 0;
  } else if (b.month > a.month) {
    // The last day of the month comes from MonthLength, so 29 February to 1 March is one midnight
    // in a leap year.
    bool new_month = b.month - a.month == 1 && b.day == 1 && a.day == MonthLength(a.year, a.month);
    if (!new_month) return kLongestDifference;
    crossing = true;
  } else if (b.day < a.day) {
    return 0;
  } else if (b.day > a.day) {
    if (b.day - a.day > 1) return kLongestDifference;
    crossing = true;
  }
  long minute_part = 0;
  if (!crossing) {
    if (b.hour < a.hour || (b.hour == a.hour && b.minute < a.minute)) return 0;
    // Within the same minute only the seconds differ, and an earlier second gives 0 instead of a
    // negative number.
    if (b.hour == a.hour && b.minute == a.minute) return b.second > a.second ? b.second - a.second : 0;
  }
  if (!crossing && b.hour == a.hour) {
    minute_part = (b.minute - a.minute) * 60L;
  } else {
    // These are the full hours between the two partly used ones. From 22:30 to 01:15 across
    // midnight there are 1 + 1 = 2, and the minutes add 30 + 15, which makes 9900 seconds.
    long hours = crossing ? (23 - a.hour) + b.hour : b.hour - a.hour - 1;
    // Nineteen full hours are 68400 seconds, already more than the count can hold.
    if (hours >= 19) return kLongestDifference;
    minute_part = hours * 3600 + (60L - a.minute + b.minute) * 60;
    if (minute_part > kLongestDifference) return kLongestDifference;
  }
  // The minute part is taken as if both times had the same second, so one minute is given back and
  // replaced by the real seconds. 10:20:30 to 10:22:10 gives 120 - 60 + 40 = 100.
  return Limited(minute_part - 60 + (60L - a.second + b.second));
}

// --- Fields of SETTIME and ADDTIME ----------------------------------------

// One field after the ',' at the cursor: '=' (with keep allowed), '#'
// number or a numeric memory. The cursor ends on the field's terminator.
bool ReadField(System& system, bool keep_allowed, bool* keep, uint16_t* value) {
  *keep = false;
  if (ArgumentByte(system, system.script.state.argument_cursor + 1u) == '=') {
    if (!keep_allowed) return false;
    // Two steps: from the ',' onto the '=', then onto what follows it, which must be the
    // terminator tested below.
    StepCursor(system);
    StepCursor(system);
    *keep = true;
  } else {
    ValueOperand operand;
    if (ReadValueOperand(system, &operand) != 0) return false;
    *value = operand.value;
  }
  uint8_t terminator = ByteAtCursor(system);
  // Stopping on anything but a comma or the end means stray characters after the field, and the
  // field is refused.
  return terminator == ',' || terminator == 0;
}

// A field's value, at most limit.
uint8_t AtMost(uint16_t value, uint8_t limit) { return value > limit ? limit : static_cast<uint8_t>(value); }

void SetFromValues(TimeValue& time, const bool keep[5], const uint16_t value[5]) {
  // Values out of range are brought to the nearest allowed one, not refused: month 0 becomes 1 and
  // hour 99 becomes 23. The year is taken as it stands.
  if (!keep[0]) time.year = value[0];
  if (!keep[1]) time.month = value[1] == 0 ? 1 : AtMost(value[1], 12);
  if (!keep[2]) time.day = value[2] == 0 ? 1 : AtMost(value[2], 31);
  if (!keep[3]) time.hour = AtMost(value[3], 23);
  if (!keep[4]) time.minute = AtMost(value[4], 59);
  time.second = 0;
  // A day of 31 passes the limit above in any month, and kept fields may not suit the new ones, so
  // the date is carried into a real one here.
  Normalise(time);
}

void SetToPresent(System& system, TimeValue& time) {
  DosDate date = system.platform.clock.Date();
  DosTime now = system.platform.clock.TimeOfDay();
  time = TimeValue{date.year, date.month, date.day, now.hour, now.minute, now.second};
}

// --- Showing and writing a time ------------------------------------------

// Decimal without leading zeros, at least two digits.
void DisplayNumber(System& system, uint16_t value) {
  // Room for the five digits of 65535 and the terminating zero.
  uint8_t digits[6];
  DecimalText(value, 2, digits);
  PutString(system.screen, reinterpret_cast<const char*>(digits));
}

int FieldOfLetter(uint8_t letter) {
  static constexpr char kLetters[] = "YMDHIS";
  for (int i = 0; i < 6; ++i) {
    if (kLetters[i] == letter) return i;
  }
  return -1;
}

// --- SYSDATE and SYSTIME -------------------------------------------------

// count digits at text[at..] as a number; -1 when one is not a digit.
int DigitsValue(const uint8_t* text, unsigned at, unsigned count) {
  int value = 0;
  for (unsigned i = 0; i < count; ++i) {
    uint8_t c = text[at + i];
    // The terminating zero is not a digit either, so a text that is too short stops the reading
    // there.
    if (!IsDecimalDigit(c)) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

bool SetDateFromText(System& system, const uint8_t* text) {
  int year = DigitsValue(text, 0, 4);
  if (!InRange(year, 1980, 2079)) return false;
  int month = DigitsValue(text, 4, 2);
  // A part is read only when the one before it was made of digits, so a short text is never read
  // past its end. The year test above does the same for the month.
  int day = month < 0 ? -1 : DigitsValue(text, 6, 2);
  if (!InRange(month, 1, 12) || !InRange(day, 1, 31)) return false;
  // "20240229" gives 2024, 2 and 29. The range test lets 31 pass for every month; whether the date
  // is taken is then up to the clock's answer.
  DosDate date{static_cast<uint16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day), 0};
  return system.platform.clock.SetDate(date);
}

bool SetTimeFromText(System& system, const uint8_t* text) {
  int hour = DigitsValue(text, 0, 2);
  int minute = hour < 0 ? -1 : DigitsValue(text, 2, 2);
  int second = minute < 0 ? -1 : DigitsValue(text, 4, 2);
  // Digits after the sixth are not looked at, and the hundredths are set to 0.
  if (!InRange(hour, 0, 23) || !InRange(minute, 0, 59) || !InRange(second, 0, 59)) return false;
  DosTime time{static_cast<uint8_t>(hour), static_cast<uint8_t>(minute), static_cast<uint8_t>(second), 0};
  return system.platform.clock.SetTime(time);
}

// The text is the argument itself or, after '$', a string memory, which
// receives "ER" when the clock is not set. A bad literal is not reported.
void SetClock(System& system, bool (*set)(System&, const uint8_t*)) {
  ScriptState& state = system.script.state;
  unsigned argument = state.argument_cursor + 1u;
  if (ArgumentByte(system, argument) != '$') {
    if (Checking(system)) return FinishCommand(system);
    // A copy: digits read past a short argument meet zeros, never the next line.
    uint8_t text[9] = {};
    for (unsigned i = 0; i < 8 && ArgumentByte(system, argument + i) != 0; ++i)
      text[i] = ArgumentByte(system, argument + i);
    set(system, text);
    return FinishCommand(system);
  }
  state.argument_cursor = static_cast<uint16_t>(argument);
  uint8_t memory = 0;
  if (ReadStringRef(system, &memory) != 0) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  uint8_t* text = system.script.memories.strings[memory];
  // A text that was accepted stays unchanged, so the script can compare the memory with "ER" to
  // learn the outcome. This overwrites the date or time that was refused.
  if (!set(system, text)) {
    text[0] = 'E';
    text[1] = 'R';
    text[2] = 0;
  }
  FinishCommand(system);
}

bool IsUpperLetter(uint8_t c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

void HandleTime(System& system) {
  ScriptState& state = system.script.state;
    if (state.command_phase == 0) {
    unsigned argument = state.argument_cursor + 1u;
    uint8_t first = ArgumentByte(system, argument);
    // H alone is a letter pause, while H with anything after it is read as a hexadecimal number.
    // Small letters are refused.
    bool hex_number = first == 'H' && ArgumentByte(system, argument + 1) != 0;
    if (first > 'Z') return CommandError(system);
    if (IsUpperLetter(first) && !hex_number) {
      if (Checking(system)) return FinishCommand(system);
      // Each letter adds two hundredths: A pauses 2, H pauses 16 and Z pauses 52. Such a pause is
      // over within this one turn.
      PauseKeepingTransfer(system, static_cast<uint8_t>(2 * (first - 'A' + 1)));
      ResetSecondCounter(system);
      return FinishCommand(system);
    }
    state.argument_cursor = static_cast<uint16_t>(argument);
    if (ParseNumber(system, NumberMode::kNormal) != 0) return CommandError(system);
    uint16_t seconds = system.script.buffers.number_value;
    if (seconds > 255) return CommandError(system);
    if (Checking(system)) return FinishCommand(system);
    // Three seconds make 12 slices of 25 hundredths. Zero is not an empty pause but two slices,
    // half a second.
    system.script.pause_slices = seconds == 0 ? 2 : static_cast<uint16_t>(4 * seconds);
    state.command_phase = 1;
  }
  // Reached on every turn. A turn that finds no slices left ends the command; any other spends one
  // slice and leaves the command open.
  if (system.script.pause_slices == 0) {
    ResetSecondCounter(system);
    return FinishCommand(system);
  }
  PauseKeepingTransfer(system, kPauseSliceHundredths);
  --system.script.pause_slices;
}

void HandleSettime(System& system) {
  StepCursor(system);
  uint8_t terminator = 0;
  TimeValue* time = ReadTimeMemory(system, &terminator);
  if (time == nullptr) return CommandError(system);
  // The name alone sets the memory to the present moment, seconds included. With fields the
  // seconds become 0.
  if (terminator == 0) {
    if (!Checking(system)) SetToPresent(system, *time);
    return FinishCommand(system);
  }
  bool keep[5] = {};
  uint16_t value[5] = {};
  unsigned fields = 0;
  while (ByteAtCursor(system) == ',') {
    // The values are only collected here. The memory is written after all five were read, so a bad
    // field leaves it unchanged.
    if (fields == 5 || !ReadField(system, true, &keep[fields], &value[fields])) return CommandError(system);
    ++fields;
  }
  if (fields != 5) return CommandError(system);
  if (!Checking(system)) SetFromValues(*time, keep, value);
  FinishCommand(system);
}

void HandleAddtime(System& system) {
  StepCursor(system);
  uint8_t terminator = 0;
  TimeValue* time = ReadTimeMemory(system, &terminator);
  if (time == nullptr || terminator != ',') return CommandError(system);
  uint16_t value[3] = {};
  unsigned fields = 0;
  while (ByteAtCursor(system) == ',') {
    bool keep = false;
    if (fields == 3 || !ReadField(system, false, &keep, &value[fields])) return CommandError(system);
    ++fields;
  }
  if (fields != 3) return CommandError(system);
  // The values are cut to 255 days, 23 hours and 59 minutes, which AddDuration relies on for its
  // single carries.
  if (!Checking(system)) AddDuration(*time, AtMost(value[0], 255), AtMost(value[1], 23), AtMost(value[2], 59));
  FinishCommand(system);
}

void HandleCmptime(System& system) {
  StepCursor(system);
  uint8_t terminator = 0;
  TimeValue* first = ReadTimeMemory(system, &terminator);
  if (first == nullptr || terminator != ',') return CommandError(system);
  StepCursor(system);
  TimeValue* second = ReadTimeMemory(system, &terminator);
  if (second == nullptr || terminator != 0) return CommandError(system);
  // The next command runs only when the first time is later; equal or earlier times skip it. The
  // check pass never skips, so the following command is checked as well.
  if (Checking(system) || IsLater(*first, *second)) return FinishCommand(system);
  SkipNext(system);
}

void HandleSubtime(System& system) {
  StepCursor(system);
  uint8_t terminator = 0;
  TimeValue* from = ReadTimeMemory(system, &terminator);
  if (from == nullptr || terminator != ',') return CommandError(system);
  StepCursor(system);
  TimeValue* to = ReadTimeMemory(system, &terminator);
  if (to == nullptr || terminator != ',') return CommandError(system);
  uint8_t memory = 0;
  if (!ReadNumericTarget(system, &memory) || ByteAtCursor(system) != 0) return CommandError(system);
  // The result is the time from the first memory to the second: 0 when the second is not later,
  // 65535 when the step is too long.
  if (!Checking(system)) system.script.memories.numbers[memory] = SecondsBetween(*from, *to);
  FinishCommand(system);
}

void HandleDisptime(System& system) {
  StepCursor(system);
  uint8_t terminator = 0;
  const TimeValue* time = ReadTimeMemory(system, &terminator);
  if (time == nullptr || terminator == ',') return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  const uint16_t fields[] = {time->year, time->month, time->day, time->hour, time->minute};
  // One separator follows each field, the last one included: 9 February 2024, 07:05 appears as
  // "2024/02/09 07:05 " with a space at the end.
  static constexpr char kSeparators[] = "// : ";
  for (unsigned i = 0; i < 5; ++i) {
    DisplayNumber(system, fields[i]);
    DisplayByte(system.screen, static_cast<uint8_t>(kSeparators[i]));
  }
  // A ';' after the name keeps the cursor on the line, so that more output can follow.
  if (terminator != ';') PutString(system.screen, "\r\n");
  FinishCommand(system);
}

void HandleWstime(System& system) {
  uint8_t memory = 0;
  if (ReadStringRef(system, &memory) != 0 || ByteAtCursor(system) != ',') return CommandError(system);
  StepCursor(system);
  uint8_t terminator = 0;
  const TimeValue* time = ReadTimeMemory(system, &terminator);
  if (time == nullptr || terminator != ',') return CommandError(system);
  bool selected[6] = {};
  unsigned letters = 0;
  unsigned at = system.script.state.argument_cursor + 1u;
  for (uint8_t c = ArgumentByte(system, at); c != 0; c = ArgumentByte(system, ++at)) {
    int field = FieldOfLetter(c);
    // Repeated letters count towards the six but mark the same field again, so the output is at
    // most 12 digits and the terminator.
    if (field < 0 || ++letters > 6) return CommandError(system);
    selected[field] = true;
  }
  if (letters == 0) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  const unsigned values[] = {time->year, time->month, time->day, time->hour, time->minute, time->second};
  uint8_t* text = system.script.memories.strings[memory];
  unsigned length = 0;
  // The output follows the fixed order of the fields, not that of the letters: "HY" at 13 o'clock
  // in 2024 gives "2413". The year is cut to its last two digits.
  for (unsigned field = 0; field < 6; ++field) {
    if (!selected[field]) continue;
    unsigned two_digits = values[field] % 100;
    text[length++] = static_cast<uint8_t>('0' + two_digits / 10);
    text[length++] = static_cast<uint8_t>('0' + two_digits % 10);
  }
  text[length] = 0;
  FinishCommand(system);
}

void HandleWeek(System& system) {
  uint8_t memory = 0;
  if (!ReadNumericTarget(system, &memory) || ByteAtCursor(system) != 0) return CommandError(system);
  // The weekday comes from the clock's date and not from a time memory, so the command always
  // answers for today.
  if (!Checking(system)) system.script.memories.numbers[memory] = system.platform.clock.Date().weekday;
  FinishCommand(system);
}

void HandleSysdate(System& system) { SetClock(system, SetDateFromText); }

void HandleSystime(System& system) { SetClock(system, SetTimeFromText); }

}  // namespace peliotre
