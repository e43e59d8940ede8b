// ESC sequences: the byte after ESC, the designations, direct cursor
// addressing and the ESC [ control sequences.
#include <cstring>

#include "screen/escape_interpreter.h"
#include "screen/screen.h"
#include "screen/video.h"

namespace peliotre {
namespace {

constexpr uint8_t kFirstParameterByte = 0x30;  // "0"
constexpr uint8_t kLastParameterByte = 0x75;   // "u"
// A set of bytes as a table, so that a lookup is one load.
struct ByteSet {
  bool has[256] = {};
  constexpr explicit ByteSet(const char* members) {
    for (; *members; ++members) has[static_cast<uint8_t>(*members)] = true;
  }
  constexpr bool operator()(uint8_t byte) const { return has[byte]; }
};

// Finals that end the reading of numeric parameters.
constexpr ByteSet IsNumericFinal("mHfABCDML");
// Holds each numeric final too, so the first such byte already ends the sequence and a numeric
// final can only stand last among the stored bytes.
constexpr ByteSet IsControlFinal("HfABCDJKLMsuhlm");

// Gives -1 right after ESC and -2 with no sequence open, so code that indexes with it must first
// know that the count is at least 2.
int StoredBytes(const EscapeParser& parser) { return parser.sequence_count - 2; }

// Does no bounds check: ControlSequenceByte tests for room beforehand, and CursorAddressByte ends
// its sequence after two bytes.
void StoreParameterByte(EscapeParser& parser, uint8_t byte) {
  parser.parameter_bytes[StoredBytes(parser)] = byte;
  ++parser.sequence_count;
}

int ClampInto(int value, int low, int high) {
  if (value > high) value = high;
  if (value < low) value = low;
  return value;
}

// Reads the numeric values of a stored sequence: at most two digits each,
// ";" between them. Values beyond the slots are checked but not kept.
bool ReadNumericParameters(EscapeParser& parser) {
  // The slots are cleared so that a parameter left out reads as 0, which the cursor and line
  // commands then take as 1 through CountOrOne.
  std::memset(parser.values, 0, sizeof parser.values);
  parser.value_index = 0;
  parser.digit_count = 0;
  int stored = StoredBytes(parser);
  // The final counts among the stored bytes, so at most 11 bytes may come before it.
  if (stored - 1 >= 12) return false;
  unsigned value = 0;
  int index = 0;
  for (int i = 0; i < stored; ++i) {
    uint8_t byte = parser.parameter_bytes[i];
    if (byte >= '0' && byte <= '9') {
      if (++parser.digit_count > 2) return false;
      // For 12;5H the first slot holds 1, then 12; the semicolon resets value and digit_count, and
      // 5 goes to the second slot. Two digits give at most 99, so the cast loses nothing.
      value = value * 10 + (byte - '0');
      if (index < kParameterValues) parser.values[index] = static_cast<uint8_t>(value);
    } else if (byte == ';') {
      ++index;
      value = 0;
      parser.digit_count = 0;
    } else if (IsNumericFinal(byte)) {
      // SetColours loops up to this index, so it is held to the last slot however many semicolons
      // came.
      parser.value_index = static_cast<uint8_t>(index < kParameterValues ? index : kParameterValues - 1);
      return true;
    } else {
      return false;
    }
  }
  return false;
}

// The erase parameter of J and K: nothing, or one digit, before the final.
// Returns 0xFF when the sequence is invalid.
uint8_t ReadEraseParameter(const EscapeParser& parser) {
  int stored = StoredBytes(parser);
  // The final is counted, so 1 means no parameter and 2 means one byte before the final. The 0xFF
  // of the other cases reaches the default branch of both erase switches and erases nothing.
  if (stored == 1) return 0;
  uint8_t digit = parser.parameter_bytes[0];
  if (stored == 2 && digit >= '0' && digit <= '9') return static_cast<uint8_t>(digit - '0');
  return 0xFF;
}

uint8_t CountOrOne(uint8_t value) { return value == 0 ? 1 : value; }

// Erases narrow the window to the rectangle and clear it: erased cells get
// 0Fh, never the current attribute. The cursor and the window come back.
void EraseRectangle(Screen& screen, int top, int bottom, int left, int right) {
  EscapeParser& parser = screen.parser;
  ScreenState& state = screen.state;
  CursorPosition cursor = GetCursor(screen);
  parser.work_row = static_cast<uint8_t>(cursor.row);
  parser.work_column = static_cast<uint8_t>(cursor.column);
  parser.saved_window = state.window;
  SetTextWindow(screen, top, bottom, left, right);
  ClearWindow(screen);
  // The window goes back before the cursor, so SetCursor runs with the caller's window in force,
  // not the narrowed one.
  state.window = parser.saved_window;
  SetCursor(screen, cursor.row, cursor.column);
}

void EraseInDisplay(Screen& screen, uint8_t mode) {
  const TextWindow w = screen.state.window;
  CursorPosition cursor = GetCursor(screen);
  switch (mode) {
    case 0:
      EraseRectangle(screen, cursor.row, cursor.row, cursor.column, w.right);
      // The first call clears the rest of the cursor's row, this one the full rows beneath; the
      // test avoids an empty rectangle when the cursor is on the bottom row.
      if (cursor.row < w.bottom) EraseRectangle(screen, cursor.row + 1, w.bottom, w.left, w.right);
      break;
    case 1:
      EraseRectangle(screen, cursor.row, cursor.row, w.left, cursor.column);
      if (cursor.row > w.top) EraseRectangle(screen, w.top, cursor.row - 1, w.left, w.right);
      break;
    case 2: ClearWindow(screen); break;
    default: break;
  }
}

void EraseInLine(Screen& screen, uint8_t mode) {
  const TextWindow w = screen.state.window;
  CursorPosition cursor = GetCursor(screen);
  switch (mode) {
    case 0: EraseRectangle(screen, cursor.row, cursor.row, cursor.column, w.right); break;
    case 1: EraseRectangle(screen, cursor.row, cursor.row, w.left, cursor.column); break;
    case 2: EraseRectangle(screen, cursor.row, cursor.row, w.left, w.right); break;
    default: break;
  }
}

// More scrolls than the region has lines blank it all the same.
int ScrollCount(uint8_t count, int top, int bottom) {
  // With rows 20 to 24 and a count of 99, height is 5 and 5 scrolls are done; a region whose top
  // is beneath its bottom gives 0.
  int height = bottom - top + 1;
  return count < height ? count : (height > 0 ? height : 0);
}

void InsertLines(Screen& screen, uint8_t count) {
  ScreenState& state = screen.state;
  EscapeParser& parser = screen.parser;
  CursorPosition cursor = GetCursor(screen);
  parser.saved_window = state.window;
  // With the top edge moved to the cursor's row, the scroll takes in only the rows from there to
  // the bottom of the window.
  state.window.top = static_cast<uint8_t>(cursor.row);
  SetCursor(screen, cursor.row, state.window.left);
  for (int i = ScrollCount(count, state.window.top, state.window.bottom); i > 0; --i) ScrollWindowDown(screen);
  state.window = parser.saved_window;
  SetCursor(screen, cursor.row, state.window.left);
}

void DeleteLines(Screen& screen, uint8_t count) {
  ScreenState& state = screen.state;
  EscapeParser& parser = screen.parser;
  CursorPosition cursor = GetCursor(screen);
  // On or beneath the bottom row nothing is deleted and the cursor keeps its column; otherwise it
  // ends at the left edge.
  if (cursor.row >= state.window.bottom) return;
  parser.saved_window = state.window;
  state.window.top = static_cast<uint8_t>(cursor.row);
  for (int i = ScrollCount(count, state.window.top, state.window.bottom); i > 0; --i) ScrollWindowUp(screen);
  state.window = parser.saved_window;
  SetCursor(screen, cursor.row, state.window.left);
}

// Colour number for the values 24..99, by the units digit.
constexpr uint8_t kColourByUnits[10] = {0, 2, 4, 6, 1, 3, 5, 7, 0, 2};
// Colour number for the values 17..23.
constexpr uint8_t kColourFrom17[7] = {2, 1, 3, 4, 6, 5, 7};

LogicalAttribute ApplyColourValue(LogicalAttribute accumulator, uint8_t value) {
  switch (value) {
    case 2: return accumulator | logical::kLine;
    case 4: return accumulator | logical::kUnderline;
    case 5: return accumulator | logical::kBlink;
    case 7: return accumulator | logical::kReverse;
    case 8: case 16: return static_cast<LogicalAttribute>(accumulator & ~logical::kVisible);
    default: break;
  }
  if (value >= 17 && value <= 23) return WithColourNumber(accumulator, kColourFrom17[value - 17]);
  if (value >= 24) {
    // 31 and 41 both have the units digit 1 and so get colour number 2; 41 sets reverse as well.
    if (value >= 40) accumulator |= logical::kReverse;
    return WithColourNumber(accumulator, kColourByUnits[value % 10]);
  }
  return accumulator;
}

// Every colour sequence starts again from white: colours do not carry over.
void SetColours(Screen& screen) {
  EscapeParser& parser = screen.parser;
  parser.accumulator = logical::kDefault;
  // value_index is the last slot in use, so the loop runs at least once; ESC [ m has a single 0
  // there and gives plain logical::kDefault.
  for (int i = 0; i <= parser.value_index; ++i)
    parser.accumulator = ApplyColourValue(parser.accumulator, parser.values[i]);
  SetLogicalAttribute(screen, parser.accumulator);
}

void MoveCursorTo(Screen& screen, uint8_t row_value, uint8_t column_value) {
  const TextWindow& w = screen.state.window;
  // The values count from 1 and name cells of the screen, not of the window: row value 1 with the
  // window's top at 3 gives 0, clamped to 3.
  int row = ClampInto(CountOrOne(row_value) - 1, w.top, w.bottom);
  int column = ClampInto(CountOrOne(column_value) - 1, w.left, w.right);
  SetCursor(screen, row, column);
}

// Relative moves stop at the window edge; from outside the window they do
// not jump into it.
void MoveCursorBy(Screen& screen, int rows, int columns) {
  const TextWindow& w = screen.state.window;
  CursorPosition cursor = GetCursor(screen);
  int row = cursor.row, column = cursor.column;
  if (rows < 0 && row > w.top) row = row + rows < w.top ? w.top : row + rows;
  if (rows > 0 && row < w.bottom) row = row + rows > w.bottom ? w.bottom : row + rows;
  if (columns < 0 && column > w.left) column = column + columns < w.left ? w.left : column + columns;
  if (columns > 0 && column < w.right) column = column + columns > w.right ? w.right : column + columns;
  SetCursor(screen, row, column);
}

void ExecuteNumeric(Screen& screen, uint8_t final_byte) {
  EscapeParser& parser = screen.parser;
  if (!ReadNumericParameters(parser)) return;
  uint8_t first = parser.values[0];
  switch (final_byte) {
    case 'H': case 'f': MoveCursorTo(screen, first, parser.values[1]); break;
    // The count becomes an int before the minus sign applies, so 5 gives -5 and not a wrapped
    // byte.
    case 'A': MoveCursorBy(screen, -CountOrOne(first), 0); break;
    case 'B': MoveCursorBy(screen, CountOrOne(first), 0); break;
    case 'C': MoveCursorBy(screen, 0, CountOrOne(first)); break;
    case 'D': MoveCursorBy(screen, 0, -CountOrOne(first)); break;
    case 'L': InsertLines(screen, CountOrOne(first)); break;
    case 'M': DeleteLines(screen, CountOrOne(first)); break;
    case 'm': SetColours(screen); break;
    default: break;
  }
}

// There is one slot: a second save replaces the first. The attribute is kept in the parser, the
// position in the screen state, and RestoreCursor reads both.
void SaveCursor(Screen& screen) {
  CursorPosition cursor = GetCursor(screen);
  screen.state.saved_cursor_row = static_cast<uint8_t>(cursor.row);
  screen.state.saved_cursor_column = static_cast<uint8_t>(cursor.column);
  screen.parser.saved_attribute = screen.state.current_attribute;
}

void RestoreCursor(Screen& screen) {
  SetCursor(screen, screen.state.saved_cursor_row, screen.state.saved_cursor_column);
  screen.state.current_attribute = screen.parser.saved_attribute;
}

bool IsCursorModeFive(const EscapeParser& parser) {
  return StoredBytes(parser) >= 3 && parser.parameter_bytes[0] == '>' && parser.parameter_bytes[1] == '5';
}

void AfterEscape(Screen& screen, uint8_t byte) {
  EscapeParser& parser = screen.parser;
  auto open = [&](uint8_t kind) {
    parser.kind = kind;
    // A count of 2 stands for no bytes stored, so the next byte goes to slot 0.
    parser.sequence_count = 2;
  };
  switch (byte) {
    case '$': open(sequence_kind::kKanji); return;
    case '(': open(sequence_kind::kAscii); return;
    case '[': open(sequence_kind::kControl); return;
    case '=': open(sequence_kind::kCursorAddress); return;
    case ')': open(sequence_kind::kGraphic); return;
    default: break;
  }
  // Commands of one byte close the sequence before they act. EndSequence leaves jis_mode alone, so
  // either order would keep the mode set below.
  EndSequence(screen);
  switch (byte) {
    case 'K': parser.jis_mode = 2; break;
    case 'H': parser.jis_mode = 0; break;
    case '*': ClearWindow(screen); break;
    case 'D': LineFeed(screen); break;
    case 'E':
      SetCursor(screen, GetCursor(screen).row, screen.state.window.right);
      CursorRight(screen);
      break;
    case 'M': ReverseIndex(screen); break;
    default: break;  // dropped
  }
}

void CursorAddressByte(Screen& screen, uint8_t byte) {
  EscapeParser& parser = screen.parser;
  // Control bytes are raised to 0x20 and so mean 0. Bytes 0x25 and 0x2A give row 5 and column 10,
  // counted from 0, before clamping.
  StoreParameterByte(parser, byte < 0x20 ? 0x20 : byte);
  if (StoredBytes(parser) < 2) return;
  const TextWindow& w = screen.state.window;
  int row = ClampInto(parser.parameter_bytes[0] - 0x20, w.top, w.bottom);
  int column = ClampInto(parser.parameter_bytes[1] - 0x20, w.left, w.right);
  SetCursor(screen, row, column);
  EndSequence(screen);
}

void ControlSequenceByte(Screen& screen, uint8_t byte) {
  EscapeParser& parser = screen.parser;
  if (byte == ' ') return;
  if (StoredBytes(parser) >= kParameterBytes) {
    EndSequence(screen);
    return;
  }
  StoreParameterByte(parser, byte);
  if (byte < kFirstParameterByte || byte > kLastParameterByte) {
    EndSequence(screen);
    return;
  }
  // Execution comes first, since EndSequence resets the count and clears the first bytes, from
  // which the command is read. A letter in range that is no final, such as E, is only stored and
  // the reading goes on.
  if (IsControlFinal(byte)) {
    ExecuteControlSequence(screen);
    EndSequence(screen);
  }
}

}  // namespace

void EndSequence(Screen& screen) {
  EscapeParser& parser = screen.parser;
  parser.sequence_count = 0;
  parser.kind = sequence_kind::kNone;
  // Bytes past these may stay, as reading goes by sequence_count. jis_mode is not reset, since it
  // has to outlast the sequence that set it.
  parser.parameter_bytes[0] = parser.parameter_bytes[1] = parser.parameter_bytes[2] = 0;
  parser.lead_byte = 0;
}

void SequenceByte(Screen& screen, uint8_t byte) {
  EscapeParser& parser = screen.parser;
  // Most bytes of a control sequence are its digits and semicolons, which
  // are only stored.
  const int stored = StoredBytes(parser);
  // The test on stored keeps the byte right after ESC, where it is -1, out of the array; with a
  // full array the byte goes on to ControlSequenceByte, which ends the sequence.
  if (parser.kind == sequence_kind::kControl && byte >= '0' && byte <= ';' && stored >= 0 &&
      stored < kParameterBytes) {
    parser.parameter_bytes[stored] = byte;
    ++parser.sequence_count;
    return;
  }
  if (parser.sequence_count == 1) {
    AfterEscape(screen, byte);
    return;
  }
  switch (parser.kind) {
    case sequence_kind::kKanji:
      // 0x40 is the @ of ESC $ @; other designations switch jis_mode off.
      parser.jis_mode = (byte == 'B' || byte == 0x40) ? 1 : 0;
      EndSequence(screen);
      break;
    case sequence_kind::kAscii:
      parser.jis_mode = 0;
      EndSequence(screen);
      break;
    case sequence_kind::kGraphic:
      if (byte == '0') screen.state.graphic_mode = 0;
      if (byte == '3') screen.state.graphic_mode = 1;
      EndSequence(screen);
      break;
    case sequence_kind::kCursorAddress: CursorAddressByte(screen, byte); break;
    case sequence_kind::kControl: ControlSequenceByte(screen, byte); break;
    default: EndSequence(screen); break;
  }
}

void ExecuteControlSequence(Screen& screen) {
  EscapeParser& parser = screen.parser;
  int stored = StoredBytes(parser);
  // Needs at least one stored byte. ControlSequenceByte calls this only once the final is stored,
  // so the last byte is the command.
  uint8_t final_byte = parser.parameter_bytes[stored - 1];
  switch (final_byte) {
    case 'J': case 'K': {
      uint8_t mode = ReadEraseParameter(parser);
      if (final_byte == 'J')
        EraseInDisplay(screen, mode);
      else
        EraseInLine(screen, mode);
      break;
    }
    case 's':
      // Only the bare form counts: with a parameter before it, s is ignored, and so is u.
      if (stored == 1) SaveCursor(screen);
      break;
    case 'u':
      if (stored == 1) RestoreCursor(screen);
      break;
    case 'h':
      if (IsCursorModeFive(parser)) HideCursor(screen);
      break;
    case 'l':
      if (IsCursorModeFive(parser)) ShowCursor(screen);
      break;
    default: ExecuteNumeric(screen, final_byte); break;
  }
}

}  // namespace peliotre
