// The screen and keyboard commands: text and numbers shown, lines and
// numbers typed, single keys with or without a time limit, cursor, colour,
// window with its frame, a titled box, a menu read from a file, the beep and
// the status text.
#include <cstring>

#include "common/file_slots.h"
#include "common/key_codes.h"
#include "common/text_ops.h"
#include "common/version.h"
#include "core/system.h"
#include "editors/line_editor.h"
#include "screen/display.h"
#include "screen/video.h"
#include "script/commands/argument_cursor.h"
#include "script/commands/handlers.h"
#include "script/interpreter.h"
#include "script/parsing.h"
#include "ui/choice_dialog.h"
#include "ui/line_input_field.h"

namespace peliotre {

namespace {

// Applies when INPUTWM gives no length and also when it gives 0.
constexpr unsigned kDefaultInputLength = 40;
constexpr unsigned kLongestInput = 79;
// Five digits are enough for 65535, the largest value a numeric memory holds.
constexpr unsigned kNumberInputLength = 5;
constexpr unsigned kMenuItemWidth = 20;
constexpr unsigned kMenuFileNameLimit = 20;
// With its two frame rows a box of 21 items spans rows 1 to 23.
constexpr unsigned kMostMenuItems = 21;
constexpr unsigned kLongestTitle = 79;
constexpr uint8_t kLastWindowRow = 23;  // row 24 is the status line
constexpr uint8_t kLastColumn = 79;
constexpr uint8_t kEndOfFileMark = 0x1A;

uint8_t* StringOf(System& system, uint8_t memory) { return system.script.memories.strings[memory]; }

// A numeric memory after the character at the cursor; '#' is refused.
bool ReadNumericTarget(System& system, uint8_t* memory) {
  ValueOperand operand;
  // An immediate number parses well but has no memory to write to, so is_memory must be tested as
  // well.
  if (ReadValueOperand(system, &operand) != 0 || !operand.is_memory) return false;
  *memory = operand.memory;
  return true;
}

// Decimal without leading zeros, at least two digits.
void DisplayNumber(System& system, uint16_t value) {
  // Room for the five digits of 65535 and the closing 0.
  uint8_t digits[6];
  // The 2 is the least number of digits: 7 is shown as 07, 123 as 123.
  DecimalText(value, 2, digits);
  PutString(system.screen, reinterpret_cast<const char*>(digits));
}

void LineEnd(System& system) { PutString(system.screen, "\r\n"); }

// The cursor hidden while a command draws, shown again unless it was hidden.
class HiddenCursor {
 public:
  // The old state is taken in the initializer list, before the body hides the cursor; read
  // afterwards, it would always look hidden and the destructor would never show it again.
  explicit HiddenCursor(Screen& screen) : screen_(screen), was_hidden_(screen.state.cursor_hidden != 0) {
    HideCursor(screen_);
  }
  // Runs on every way out of the drawing command, so an early return cannot leave the cursor
  // hidden.
  ~HiddenCursor() {
    if (!was_hidden_) ShowCursor(screen_);
  }
  // Copying is ruled out because each copy would restore the cursor at the end of its own life,
  // perhaps while the command still draws.
  HiddenCursor(const HiddenCursor&) = delete;
  HiddenCursor& operator=(const HiddenCursor&) = delete;

 private:
  Screen& screen_;
  bool was_hidden_;
};

// --- Keys -------------------------------------------------------------------------

void TakeKey(System& system, uint8_t memory) {
  uint8_t* text = StringOf(system, memory);
  text[0] = system.options.last_key;
  text[1] = 0;
  // Marks the key as used; otherwise the next IFINKEY would take the same key again.
  system.options.key_hit = false;
}

// --- Typed lines --------------------------------------------------------------------

// The line input field at the cursor on text, at most length characters,
// ended by the keys given; then a line end. Returns the ending key.
uint8_t ReadTypedLine(System& system, uint8_t* text, unsigned length, uint8_t second_terminator) {
  InputFieldParams& params = system.line_input.params;
  // Starts from the defaults because the params live in System and would otherwise carry over
  // settings of an earlier input field.
  params = InputFieldParams{};
  params.text = text;
  params.end_byte = 0;
  // One more than the characters allowed, for the closing 0, so text must have room for length + 1
  // bytes.
  params.field_size = static_cast<uint16_t>(length + 1);
  params.display = 1;
  params.mode = kFieldWaitForTerminator;
  // Only the second ending key differs between the callers; the first keeps the default of
  // InputFieldParams.
  params.terminators[1] = second_terminator;
  params.highlight = 0;
  uint8_t key = LineInputField(system);
  LineEnd(system);
  return key;
}

// Bytes below 20h as "#nn_", so that the operator sees and can keep them.
unsigned ExpandControlBytes(const uint8_t* text, uint8_t* out, unsigned limit) {
  // Stops at limit characters and then adds the 0, so out needs limit + 1 bytes. A memory filled
  // to kStringSize has no 0, hence the bound on i.
  unsigned n = 0;
  for (unsigned i = 0; i < kStringSize && text[i] != 0 && n < limit; ++i) {
    uint8_t c = text[i];
    if (c >= 0x20) {
      out[n++] = c;
      continue;
    }
    // Two digits always do, as c is at most 31 here: a CR becomes "#13_".
    const uint8_t code[4] = {'#', static_cast<uint8_t>('0' + c / 10), static_cast<uint8_t>('0' + c % 10), '_'};
    for (unsigned k = 0; k < 4 && n < limit; ++k) out[n++] = code[k];
  }
  out[n] = 0;
  return n;
}

bool IsHexDigit(uint8_t c) { return IsDecimalDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
unsigned HexValue(uint8_t c) {
  if (IsDecimalDigit(c)) return c - '0';
  // Setting bit 20h folds capitals to small letters, so 'B' and 'b' both give 11. The caller must
  // have checked the character with IsHexDigit.
  return (c | 0x20) - 'a' + 10u;
}

// A "#" number "_" escape at text[at] (on the '#'): its byte and length;
// false when it is not a closed escape of a value up to 255.
bool TypedEscape(const uint8_t* text, unsigned at, uint8_t* byte, unsigned* length) {
  // Takes decimal and, after H or h, hexadecimal: "#27_" gives 27 with length 4 and "#H1B_" gives
  // 27 with length 5. On false the outputs are not written.
  unsigned i = at + 1;
  bool hex = text[i] == 'H' || text[i] == 'h';
  if (hex) ++i;
  unsigned digits = 0, value = 0;
  while (hex ? IsHexDigit(text[i]) : IsDecimalDigit(text[i])) {
    // The limit on digits keeps value at 99999 or below, so it cannot overflow before the test
    // against 255.
    if (++digits > (hex ? 4u : 5u)) return false;
    value = value * (hex ? 16 : 10) + (hex ? HexValue(text[i]) : static_cast<unsigned>(text[i] - '0'));
    ++i;
  }
  if (digits == 0 || text[i] != '_' || value > 255) return false;
  *byte = static_cast<uint8_t>(value);
  *length = i + 1 - at;
  return true;
}

void DecodeTypedText(const uint8_t* typed, uint8_t* target) {
  unsigned n = 0;
  for (unsigned i = 0; typed[i] != 0 && n < kStringSize;) {
    uint8_t byte = 0;
    unsigned length = 0;
    // A '#' that opens no valid escape is ordinary text: "#5" without the underscore is stored as
    // typed.
    if (typed[i] == '#' && TypedEscape(typed, i, &byte, &length)) {
      target[n++] = byte;
      i += length;
    } else {
      target[n++] = typed[i++];
    }
  }
  // A text that fills all kStringSize bytes is stored without a closing 0, so readers of a string
  // memory must also stop at its size.
  if (n < kStringSize) target[n] = 0;
}

// The typed field of up to five characters as a number, right-aligned among
// zeros; false unless all are digits and the value fits 16 bits.
bool TypedNumber(const uint8_t* typed, uint16_t* value) {
  // An empty field passes as 0, because the loop then never runs. Five digits reach at most 99999,
  // which cannot overflow total.
  unsigned total = 0;
  for (unsigned i = 0; typed[i] != 0; ++i) {
    if (!IsDecimalDigit(typed[i])) return false;
    total = total * 10 + (typed[i] - '0');
  }
  if (total > 0xFFFF) return false;
  *value = static_cast<uint16_t>(total);
  return true;
}

// --- Numbers of WIND, WINDDSP and HPMENU ----------------------------------------------

// One or two decimal digits at text[*at], ended by the terminator (or, when
// end_allowed, by the end); *at moves past the terminator.
bool SmallNumber(const uint8_t* text, unsigned* at, uint8_t terminator, bool end_allowed, unsigned* value) {
  // Works on local copies, so *at and *value change only on success. Callers chain these calls
  // with && and rely on *at standing at the next number.
  unsigned digits = 0, total = 0;
  unsigned i = *at;
  while (IsDecimalDigit(text[i])) {
    // A third digit is an error, not the start of another number: "123," fails.
    if (++digits > 2) return false;
    total = total * 10 + (text[i] - '0');
    ++i;
  }
  if (digits == 0) return false;
  if (text[i] == terminator) {
    ++i;
  } else if (!(end_allowed && text[i] == 0)) {
    // Neither the terminator nor a permitted end follows the digits. A permitted end passes this
    // test with i still on the 0, not past it.
    return false;
  }
  *at = i;
  *value = total;
  return true;
}

// The argument text, or after '$' the text of the string memory, into out.
// Known: false during the check for a memory (its text comes at run time).
bool ArgumentOrMemoryText(System& system, uint8_t* out, bool* known) {
  *known = true;
  if (ByteAfterCursor(system) == '$') {
    // ReadStringRef reads after the character at the cursor, so the cursor is put on the '$'
    // itself.
    MoveCursor(system, 1);
    uint8_t memory = 0;
    if (ReadStringRef(system, &memory) != 0) return false;
    *known = !Checking(system);
    // The length is measured because a full memory has no closing 0. For the same reason out needs
    // kStringSize + 1 bytes.
    unsigned length = TextLength(StringOf(system, memory));
    std::memcpy(out, StringOf(system, memory), length);
    out[length] = 0;
    return true;
  }
  unsigned n = 0;
  // The argument starts at offset 1 from the cursor, so once n characters are stored the next one
  // is at n + 1. The cursor itself stays where it was.
  for (uint8_t c = ByteAfterCursor(system); c != 0 && n < kStringSize; c = ByteAfterCursor(system, n + 1)) out[n++] = c;
  out[n] = 0;
  return true;
}

// Blanks in 0Fh with a ring of the reverse colour around, rows and columns
// from 0; the current and frame attributes stay as they were.
void DrawFrame(System& system, int top, int bottom, int left, int right, uint8_t colour) {
  Screen& screen = system.screen;
  // Drawing the box replaces both attributes and moves the cursor, so all three are saved here and
  // put back after it.
  DisplayAttribute current = screen.state.current_attribute, frame = screen.state.frame_attribute;
  CursorPosition cursor = GetCursor(screen);
  // Rows and columns are raised by 1 because DrawBox counts from 1, while this function and
  // SetCursor count from 0.
  DrawBox(system, static_cast<uint8_t>(top + 1), static_cast<uint8_t>(left + 1), static_cast<uint8_t>(bottom + 1),
          static_cast<uint8_t>(right + 1), "", static_cast<uint8_t>(10 * colour + 2));
  screen.state.current_attribute = current;
  screen.state.frame_attribute = frame;
  SetCursor(screen, cursor.row, cursor.column);
}

DisplayAttribute ReverseColour(const System& system, uint8_t colour) {
  return ToDisplayAttribute(system.screen, static_cast<LogicalAttribute>(colour * 32 + 5));
}

// --- The menu file -----------------------------------------------------------------------

struct MenuText {
  char title[kMenuItemWidth + 1] = {};
  // One block of equal-sized rows, so that the dialog can step from item to item by a fixed
  // distance; each row has room for the closing 0.
  char items[kMostMenuItems][kMenuItemWidth + 1] = {};
};

// An empty line is still kLine; kEnd means that the file had nothing more to give.
enum class MenuLine : uint8_t { kLine, kEnd, kFailed };

// A line ends at CR; bytes below 20h are dropped; 20 characters at most, the
// rest of a longer physical line is the next line; 1Ah or the end ends it.
MenuLine ReadMenuLine(System& system, char* line) {
  FileSlots& slots = system.slots;
  unsigned n = 0;
  // Tells an empty line from the end of the file. A last line without CR counts because its
  // characters set this flag.
  bool any = false;
  while (true) {
    uint8_t byte = 0;
    if (slots.Read(slot::kMenuFile, &byte, 1) != 1) {
      // A short read is either the end or an error; only an error makes the line fail at once.
      if (slots.LastReadFailed()) return MenuLine::kFailed;
      break;
    }
    if (byte == kEndOfFileMark) {
      // Steps back onto the mark so that the next call meets it again and reports the end, instead
      // of reading what follows it.
      slots.Seek(slot::kMenuFile, 1, -1);
      break;
    }
    // Tested before the length, so a line of exactly 20 characters takes its own CR and leaves no
    // empty line behind.
    if (byte == '\r') {
      any = true;
      break;
    }
    // Dropped before the flag is set: the LF of a final CR LF therefore does not count as one more
    // empty line.
    if (byte < 0x20) continue;
    any = true;
    if (n == kMenuItemWidth) {
      slots.Seek(slot::kMenuFile, 1, -1);  // the 21st character starts the next line
      break;
    }
    line[n++] = static_cast<char>(byte);
  }
  line[n] = 0;
  return any ? MenuLine::kLine : MenuLine::kEnd;
}

bool ReadMenuFile(System& system, const char* name, unsigned title_line, unsigned count, MenuText* menu) {
  FileSlots& slots = system.slots;
  if (slots.Open(slot::kMenuFile, name, 0) != 0) return false;
  char skipped[kMenuItemWidth + 1];
  bool read = true;
  // Skips the lines before the title: for title_line 3 it reads two, for 1 or 0 none. A long
  // physical line counts as several, as ReadMenuLine splits it.
  for (unsigned i = 1; read && i < title_line; ++i) read = ReadMenuLine(system, skipped) == MenuLine::kLine;
  read = read && ReadMenuLine(system, menu->title) == MenuLine::kLine;
  // A file that ends before count items makes the read fail, so a menu is shown complete or not at
  // all.
  for (unsigned i = 0; read && i < count; ++i) read = ReadMenuLine(system, menu->items[i]) == MenuLine::kLine;
  // Reached after a failed read too, because the loops stop through the flag and not by returning;
  // the slot is thus free for the next menu.
  slots.Close(slot::kMenuFile);
  return read;
}

}  // namespace

// --- Output --------------------------------------------------------------------------------

void HandleDisp(System& system) {
  if (ParseSendString(system) != 0) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  const uint8_t* send = system.script.buffers.send;
  // Stops at the 0 or after kStringSize - 1 characters, whichever comes first.
  for (unsigned i = 0; i < kStringSize - 1 && send[i] != 0; ++i) DisplayByte(system.screen, send[i]);
  FinishCommand(system);
}

void HandlePrintwm(System& system) {
  uint8_t memory = 0;
  if (ReadStringRef(system, &memory) != 0 || ByteAtCursor(system) == ',') return CommandError(system);
  // A ';' after the name keeps the cursor behind the text, so that the next output continues the
  // row.
  bool line_end = ByteAtCursor(system) != ';';
  if (Checking(system)) return FinishCommand(system);
  const uint8_t* text = StringOf(system, memory);
  // Goes by the measured length because a full memory has no 0 to stop at.
  for (unsigned i = 0, length = TextLength(text); i < length; ++i) DisplayByte(system.screen, text[i]);
  if (line_end) LineEnd(system);
  FinishCommand(system);
}

void HandlePrintm(System& system) {
  uint8_t memory = 0;
  if (!ReadNumericTarget(system, &memory) || ByteAtCursor(system) == ',') return CommandError(system);
  bool line_end = ByteAtCursor(system) != ';';
  if (Checking(system)) return FinishCommand(system);
  DisplayNumber(system, system.script.memories.numbers[memory]);
  if (line_end) LineEnd(system);
  FinishCommand(system);
}

// --- Typed input ---------------------------------------------------------------------------

void HandleInputwm(System& system) {
  uint8_t memory = 0;
  if (ReadStringRef(system, &memory) != 0) return CommandError(system);
  unsigned length = kDefaultInputLength;
  bool keep_text = false;
  if (ByteAtCursor(system) == ',') {
    MoveCursor(system, 1);
    if (ParseNumber(system, NumberMode::kNormal) != 0) return CommandError(system);
    uint16_t value = system.script.buffers.number_value;
    // 0 means the default and larger requests are cut, not refused: 0 gives 40, 200 gives 79.
    length = value == 0 ? kDefaultInputLength : value > kLongestInput ? kLongestInput : value;
    if (system.script.buffers.number_terminator == ',') {
      uint8_t option = ByteAfterCursor(system);
      keep_text = option == 'C' || option == 'c';
    }
  }
  if (Checking(system)) return FinishCommand(system);
  // Zeroed, so the field starts empty unless the C option fills it with the memory's present text.
  uint8_t typed[kStringSize + 1] = {};
  // Limited to length so that the old text, which grows when control bytes are spelled out, stays
  // within the field.
  if (keep_text) ExpandControlBytes(StringOf(system, memory), typed, length);
  ReadTypedLine(system, typed, length, key::kEnter);
  // Turns escapes back into bytes, so a control byte shown as "#13_" and left alone returns as the
  // same CR.
  DecodeTypedText(typed, StringOf(system, memory));
  FinishCommand(system);
}

void HandleInputm(System& system) {
  uint8_t memory = 0;
  if (!ReadNumericTarget(system, &memory) || ByteAtCursor(system) != 0) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  // Kept because ReadTypedLine ends with a line end; a second attempt must return to this place.
  CursorPosition start = GetCursor(system.screen);
  while (true) {
    // Cleared on each round, so that refused input does not come back as the starting text.
    uint8_t typed[kNumberInputLength + 1] = {};
    uint8_t key = ReadTypedLine(system, typed, kNumberInputLength, key::kEscape);
    uint16_t value = 0;
    // Tested before the text is looked at: Escape stores 0 whatever was typed.
    if (key == key::kEscape) {
      system.script.memories.numbers[memory] = 0;
      break;
    }
    // Refuses non-digits and values such as 70000; Enter on an empty field stores 0.
    if (TypedNumber(typed, &value)) {
      system.script.memories.numbers[memory] = value;
      break;
    }
    // Bad input is not reported: the same place asks again.
    SetCursor(system.screen, start.row, start.column);
  }
  FinishCommand(system);
}

// --- Keys ------------------------------------------------------------------------------------

void HandleIfinkey(System& system) {
  ScriptState& state = system.script.state;
  // A waiting form comes back each turn: its argument is read again.
  if (state.command_phase != 0) state.argument_cursor = system.script.program.line_table[state.program_counter];
  // Read on every turn, as the memory's index lives only in this local variable and not in the
  // script state.
  uint8_t memory = 0;
  if (ReadStringRef(system, &memory) != 0) return CommandError(system);
  // TIMINKEY must have a time limit, so it goes to the timed part even without a comma and fails
  // there in phase 0.
  bool timed = state.current_command == command::TIMINKEY || ByteAtCursor(system) == ',';
  if (!timed) {
    if (ByteAtCursor(system) != 0) return CommandError(system);
    if (Checking(system)) return FinishCommand(system);
    if (!system.options.key_hit) return SkipNext(system);
    TakeKey(system, memory);
    return FinishCommand(system);
  }
  SecondCounter& counter = system.script.wait_counter;
  if (state.command_phase == 0) {
    if (ByteAtCursor(system) != ',') return CommandError(system);
    MoveCursor(system, 1);
    if (ParseNumber(system, NumberMode::kNormal) != 0 || system.script.buffers.number_value > 255)
      return CommandError(system);
    if (Checking(system)) return FinishCommand(system);
    StartSecondCounter(counter, static_cast<uint8_t>(system.script.buffers.number_value));
    // Set only once the counter runs, so that later turns skip the parsing above and do not
    // restart the time-out.
    state.command_phase = 1;
  }
  // Checked before the key, so a key that comes in on the expiring turn is dropped; the script
  // sees the time-out as an empty string.
  if (PollSecondCounter(counter, system.platform.clock).expired) {
    StringOf(system, memory)[0] = 0;
    StartSecondCounter(counter, counter.limit);
    system.options.key_hit = false;
    return SkipNext(system);
  }
  if (!system.options.key_hit) return;  // again next turn
  StartSecondCounter(counter, counter.limit);
  TakeKey(system, memory);
  FinishCommand(system);
}

void HandleInkeyrst(System& system) {
  if (!Checking(system)) system.options.key_hit = false;
  FinishCommand(system);
}

// --- Cursor, colour, window ---------------------------------------------------------------------

void HandleLocate(System& system) {
  ValueOperand row, column;
  if (ReadValueOperand(system, &row) != 0) return CommandError(system);
  uint8_t separator = ByteAtCursor(system);
  if ((separator != ',' && separator != ';') || ReadValueOperand(system, &column) != 0 || ByteAtCursor(system) != 0)
    return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  const TextWindow& window = system.screen.state.window;
  auto clamp = [](unsigned value, unsigned low, unsigned high) {
    return value < low ? low : value > high ? high : value;
  };
  // The script counts from 1 and the window edges from 0. With window.top 5, row 0 is raised to 6
  // and passed on as 5, the window's first row.
  unsigned r = clamp(row.value, window.top + 1u, window.bottom + 1u);
  unsigned c = clamp(column.value, window.left + 1u, window.right + 1u);
  SetCursor(system.screen, static_cast<int>(r - 1), static_cast<int>(c - 1));
  FinishCommand(system);
}

void HandleCls(System& system) {
  if (!Checking(system)) ClearWindow(system.screen);
  FinishCommand(system);
}

void HandleColor(System& system) {
  unsigned attribute_bits = 0, colour = 0;
  bool valid = true;
  if (ByteAfterCursor(system) == '#') {
    // After '#' come one or two characters: "#5" is colour 5, "#35" attribute 3 with colour 5.
    // None at all, or a third one, is an error.
    uint8_t first = ByteAfterCursor(system, 2), second = ByteAfterCursor(system, 3);
    if (first == 0 || (second != 0 && ByteAfterCursor(system, 4) != 0)) return CommandError(system);
    valid = first >= '0' && first <= '7' && (second == 0 || (second >= '0' && second <= '7'));
    if (second == 0) {
      colour = static_cast<unsigned>(first - '0');
    } else {
      attribute_bits = static_cast<unsigned>(first - '0');
      colour = static_cast<unsigned>(second - '0');
    }
  } else {
    ValueOperand value;
    if (ReadValueOperand(system, &value) != 0 || ByteAtCursor(system) != 0) return CommandError(system);
    // The decimal form splits the same way as '#': 35 gives attribute 3 and colour 5.
    attribute_bits = value.value / 10;
    colour = value.value % 10;
    valid = value.value < 80 && colour <= 7;
  }
  // A well-formed argument with a digit out of range is not an error: the command finishes and the
  // colour stays.
  if (Checking(system) || !valid) return FinishCommand(system);
  // The screen's code has the two digits the other way round: attribute 3 with colour 5 becomes
  // 53.
  SetColourCode(system.screen, static_cast<uint8_t>(10 * colour + attribute_bits), 1);
  FinishCommand(system);
}

void HandleWind(System& system) {
  const uint8_t* argument = system.script.program.text;
  unsigned at = system.script.state.argument_cursor + 1u;
  unsigned values[6] = {};
  for (unsigned i = 0; i < 6; ++i) {
    // Values are top, bottom, left, right, frame and fill. Each may end the text as far as
    // SmallNumber is concerned; the next test allows that only for the sixth.
    if (at >= kProgramTextSize || !SmallNumber(argument, &at, ',', true, &values[i])) return CommandError(system);
    if (i < 5 && argument[at - 1] != ',') return CommandError(system);
  }
  // One comma after the sixth value is accepted, but nothing may follow it.
  if (argument[at - 1] == ',' && argument[at] != 0) return CommandError(system);
  // Turns the four edges from counting by 1 to counting by 0. A 0 stays 0, since these are
  // unsigned and would wrap.
  for (unsigned i = 0; i < 4; ++i) values[i] = values[i] == 0 ? 0 : values[i] - 1;
  unsigned top = values[0], bottom = values[1] > kLastWindowRow ? kLastWindowRow : values[1];
  unsigned left = values[2], right = values[3] > kLastColumn ? kLastColumn : values[3];
  unsigned frame = values[4], fill = values[5];
  // A window turned inside out would leave the screen.
  if (top > bottom || left > right) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  if (system.options.line_editor_open) CloseLineEditor(system);
  Screen& screen = system.screen;
  int t = static_cast<int>(top), b = static_cast<int>(bottom), l = static_cast<int>(left), r = static_cast<int>(right);
  SetTextWindow(screen, t, b, l, r);
  SetDefaultWindow(screen, t, b, l, r);
  // The frame is drawn one row and column outside the window. A window at an edge has no place for
  // it and is set without one, with no error.
  bool room_for_frame = top > 0 && bottom < kLastWindowRow && left > 0 && right < kLastColumn;
  if (room_for_frame && frame >= 1 && frame <= 7)
    DrawFrame(system, static_cast<int>(top - 1), static_cast<int>(bottom + 1), static_cast<int>(left - 1),
              static_cast<int>(right + 1), static_cast<uint8_t>(frame));
  // Comes after the frame, because DrawFrame blanks the inside of its box and would wipe out the
  // fill.
  if (fill >= 1 && fill <= 7)
    FillRect(screen, static_cast<int>(top), static_cast<int>(bottom), static_cast<int>(left), static_cast<int>(right),
             kFillAttribute, ReverseColour(system, static_cast<uint8_t>(fill)));
  FinishCommand(system);
}

void HandleWinddsp(System& system) {
  uint8_t text[kStringSize + 1];
  bool known = true;
  if (!ArgumentOrMemoryText(system, text, &known)) return CommandError(system);
  // During a check the text of a memory is not settled yet, so its format is tested only when the
  // line runs.
  if (!known) return FinishCommand(system);
  unsigned title_length = 0;
  while (text[title_length] != 0 && text[title_length] != '-') ++title_length;
  // The first '-' ends the title, which therefore cannot contain one; an empty title is accepted.
  if (text[title_length] != '-' || title_length > kLongestTitle) return CommandError(system);
  unsigned at = title_length + 1;
  unsigned row = 0, column = 0, width = 0, box = 0, colour = 0;
  // The fifth number needs its '-' too: "Name-5-10-20-3-6-" gives row 5, column 10, width 20, box
  // 3 and colour 6. What follows is not read.
  bool read = SmallNumber(text, &at, '-', false, &row) && SmallNumber(text, &at, '-', false, &column) &&
              SmallNumber(text, &at, '-', false, &width) && SmallNumber(text, &at, '-', false, &box) &&
              SmallNumber(text, &at, '-', false, &colour);
  // The box covers width + 3 columns, which also limits the title. With column 10 and width 20 it
  // runs to column 32 and the title may have 23 characters.
  if (!read || row < 1 || row > 22 || column < 1 || column > 77 || width < 1 || width > 77 || box > 7 || colour > 7 ||
      title_length > width + 3 || column + width + 2 > 80)
    return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  HiddenCursor hidden(system.screen);
  char title[kLongestTitle + 1];
  std::memcpy(title, text, title_length);
  title[title_length] = 0;
  DrawBox(system, static_cast<uint8_t>(row), static_cast<uint8_t>(column), static_cast<uint8_t>(row + 2),
          static_cast<uint8_t>(column + width + 2), title, static_cast<uint8_t>(10 * box + 2));
  SetColourCode(system.screen, static_cast<uint8_t>(10 * colour), 1);
  // DrawBox counts from 1 and SetCursor from 0, so the same numbers land one row and one column
  // inside the box's top left corner.
  SetCursor(system.screen, static_cast<int>(row), static_cast<int>(column));
  FinishCommand(system);
}

// --- The menu -------------------------------------------------------------------------------------

void HandleHpmenu(System& system) {
  uint8_t text[kStringSize + 1];
  bool known = true;
  if (!ArgumentOrMemoryText(system, text, &known)) return CommandError(system);
  if (!known) return FinishCommand(system);
  unsigned name_length = 0;
  while (text[name_length] != 0 && text[name_length] != '-') ++name_length;
  // The limit of 20 covers the whole part before the first '-', including a ",line" suffix.
  if (text[name_length] != '-' || name_length == 0 || name_length > kMenuFileNameLimit) return CommandError(system);
  char name[kMenuFileNameLimit + 1];
  std::memcpy(name, text, name_length);
  name[name_length] = 0;
  unsigned title_line = 1;
  if (char* comma = std::strrchr(name, ',')) {
    unsigned digits = 0, value = 0;
    for (const char* d = comma + 1; IsDecimalDigit(static_cast<uint8_t>(*d)) && digits < 3; ++d, ++digits)
      value = value * 10 + static_cast<unsigned>(*d - '0');
    title_line = value;
    *comma = 0;
  }
  unsigned at = name_length + 1;
  unsigned count = 0, chosen = 0, colour = 0, position = 0;
  bool read = SmallNumber(text, &at, '-', false, &count) && SmallNumber(text, &at, '-', false, &chosen) &&
              SmallNumber(text, &at, '-', false, &colour) && SmallNumber(text, &at, '-', false, &position);
  // The chosen item must lie within count, and position is bounded because it indexes kLeftColumns
  // below.
  if (!read || count < 1 || count > kMostMenuItems || chosen < 1 || chosen > count || colour > 7 || position < 1 ||
      position > 3)
    return CommandError(system);
  // A check stops before the file is opened, so a missing menu file shows up only when the line
  // runs.
  if (Checking(system)) return FinishCommand(system);
  MenuText menu;
  // The name can be empty here although its length was tested, because cutting at the comma leaves
  // nothing of ",3".
  if (name[0] == 0 || HasWildcard(name) || !ReadMenuFile(system, name, title_line, count, &menu))
    return CommandError(system);
  HiddenCursor hidden(system.screen);
  // Each box is 22 columns wide, so the three places cover columns 1 to 22, 24 to 45 and 47 to 68,
  // with one column free between them.
  static constexpr uint8_t kLeftColumns[3] = {1, 24, 47};
  ChoiceDialog dialog;
  dialog.top = 1;
  dialog.bottom = static_cast<uint8_t>(count + 2);
  dialog.left = kLeftColumns[position - 1];
  dialog.right = static_cast<uint8_t>(dialog.left + kMenuItemWidth + 1);
  dialog.title = menu.title;
  dialog.frame_colour = static_cast<uint8_t>(10 * colour + 2);
  dialog.body_colour = colour_code::kWhite;
  // The dialog gets pointers into menu, which must stay alive until the loop below has ended.
  dialog.items = menu.items[0];
  dialog.item_distance = sizeof menu.items[0];
  dialog.item_count = static_cast<uint8_t>(count);
  dialog.highlight = static_cast<uint8_t>(chosen);
  dialog.first_selectable = 1;
  dialog.last_selectable = static_cast<uint8_t>(count);
  unsigned advance = 0;
  // Only Enter or Escape ends the loop, as advance stays 0 on other results. Item numbers start at
  // 1, so a choice is never mistaken for 0.
  while (advance == 0) {
    uint8_t result = RunChoiceDialog(system, dialog);
    if (dialog.chosen_by_enter) advance = dialog.chosen;
    if (!dialog.chosen_by_enter && result == key::kEscape) advance = count + 1;
    dialog.redraw_only = true;
  }
  LineEnd(system);
  LineEnd(system);
  // The jump carries the choice: in a menu of 5, item 3 gives 3 and Escape gives 6, one more than
  // the last item.
  JumpBy(system, 1, static_cast<uint16_t>(advance));
}

// --- Beep and status ------------------------------------------------------------------------------

void HandleBz(System& system) {
  if (!Checking(system)) Beep(system.screen);
  FinishCommand(system);
}

void HandleStatus(System& system) {
  uint8_t memory = 0;
  if (ReadStringRef(system, &memory) != 0 || ByteAtCursor(system) != 0) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  uint8_t* text = StringOf(system, memory);
  unsigned n = 0;
  // Loaded once, so that all 16 digits show the same moment even if the word changes meanwhile.
  uint16_t status = system.options.status_word.load();
  // Highest bit first: 0x8001 becomes 1000000000000001.
  for (int bit = 15; bit >= 0; --bit) text[n++] = (status >> bit) & 1 ? '1' : '0';
  const FileSlots& slots = system.slots;
  // Order and number of the digits are fixed, since a script can find them only by position: the
  // download slots are characters 17 to 20, the upload slots 23 to 25.
  for (int slot_number : {slot::kDownloadA, slot::kDownloadB, slot::kDownloadC, slot::kDownloadD})
    text[n++] = slots.IsOpen(slot_number) ? '1' : '0';
  text[n++] = '0';
  text[n++] = '0';
  for (int slot_number : {slot::kUploadA, slot::kUploadB, slot::kUploadC})
    text[n++] = slots.IsOpen(slot_number) ? '1' : '0';
  // Fills up to 32 digits, so the comma is character 33 and the version text starts at 34.
  for (const char* rest = "0000000,"; *rest; ++rest) text[n++] = static_cast<uint8_t>(*rest);
  for (const char* version = kVersionText; *version; ++version) text[n++] = static_cast<uint8_t>(*version);
  text[n] = 0;
  FinishCommand(system);
}

}  // namespace peliotre
