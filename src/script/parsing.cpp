/*
 * Turns the argument text of script commands into numbers, byte strings, memory numbers and
 * pattern matches. The readers share the argument cursor in the script state and leave their
 * results in the shared parse buffers, so a later read overwrites an earlier one. A name is read
 * into the token buffer, looked up among the stored declarations, and in most readers then
 * overwritten in the program text with a short binary reference that later runs take without a
 * lookup. Failures return nonzero, and Fail also raises the error flag that belongs to the script
 * state.
 */
#include "script/parsing.h"

#include "common/text_ops.h"
#include "core/system.h"
#include "script/messages.h"
#include "serial/uart.h"

namespace peliotre {

namespace {

uint8_t* Text(System& system) { return system.script.program.text; }

// Writes outside the program text are dropped, the counterpart of ArgumentByte reading 0 there.
void SetByte(System& system, unsigned position, uint8_t value) {
  if (position < kProgramTextSize) Text(system)[position] = value;
}

// Returns 1 so that a reader can raise the flag and leave in one statement. It shows no message
// and notes no reason.
uint8_t Fail(System& system) {
  system.script.state.error_flag = 1;
  return 1;
}

// The current command's attributes: what ends its texts, its port.
const CommandEntry& CurrentEntry(const System& system) { return CommandOf(system.script.state.current_command); }

// The core of ParseNumber on any 0-terminated text. Returns the characters
// read (including a consumed '_'), or -1 on an error.
int ScanNumber(System& system, const uint8_t* text, NumberMode mode, uint16_t* value, uint8_t* terminator) {
  bool hex = text[0] == 'H' || text[0] == 'h';
  // The H is a prefix and does not count as a digit, so H alone fails below for having none.
  unsigned i = hex ? 1 : 0;
  unsigned limit = hex ? 4 : 5;
  uint8_t digits[5];
  unsigned count = 0;
  while (true) {
    uint8_t c = text[i];
    if (hex ? IsHexDigit(c) : IsDecimalDigit(c)) {
      // A sixth decimal or fifth hex digit is refused here, which keeps the digits array within
      // its five bytes.
      if (count == limit) return -1;
      // Letters are stored in upper case because ConvertHexField accepts only A to F.
      digits[count++] = UpperCaseLetter(c);
      ++i;
      continue;
    }
    // In escape mode a comma or the end of the text does not close a number, since the number
    // stands inside a longer text; it needs the '_', or a ';' for commands whose texts always end
    // there.
    bool ends = c == '_' || ((c == 0 || c == ',') && mode != NumberMode::kEscape) ||
                (c == ';' && CurrentEntry(system).ends == TextEnd::kSemicolonAlways);
    if (!ends || count == 0) return -1;
    *terminator = c;
    // The '_' belongs to the number and is skipped, while the other terminators stay for the
    // caller to see. So "65_" gives 3 characters read, and "65," gives 2.
    if (c == '_') ++i;
    break;
  }
  bool quiet = mode == NumberMode::kQuiet;
  if (hex) {
    uint8_t field[4] = {'0', '0', '0', '0'};
    // Digits are set flush right over the zeros: H1F becomes the field 001F, which converts to 31.
    for (unsigned k = 0; k < count; ++k) field[4 - count + k] = digits[k];
    if (ConvertHexField(system, field, quiet, value) != 0) return -1;
  } else {
    uint8_t field[5] = {'0', '0', '0', '0', '0'};
    for (unsigned k = 0; k < count; ++k) field[5 - count + k] = digits[k];
    if (ConvertDecimalField(system, field, quiet, value) != 0) return -1;
  }
  return static_cast<int>(i);
}

// Copies a 0-terminated text of at most 256 bytes into a shared buffer.
void CopyToBuffer(const uint8_t* source, uint8_t* buffer, unsigned available) {
  // The buffer needs kStringSize + 1 bytes, as the closing 0 may fall at index kStringSize. With
  // nothing available the source is not read at all.
  unsigned n = available < kStringSize ? available : kStringSize;
  unsigned i = 0;
  for (; i < n && source[i] != 0; ++i) buffer[i] = source[i];
  buffer[i] = 0;
  buffer[kStringSize] = 0;
}

unsigned RemainingText(unsigned position) {
  return position < kProgramTextSize ? kProgramTextSize - position : 0;
}

// A resolved reference at the cursor: its 16-bit value; the cursor moves to
// its terminator. false when the bytes cannot be a reference.
bool TakeResolved(System& system, uint16_t* value) {
  ScriptState& state = system.script.state;
  // The check pass reads program text as written: a resolved reference
  // there did not come from this system.
  if (state.checking) return false;
  unsigned at = state.argument_cursor;
  uint8_t length = ArgumentByte(system, at);
  // The first byte holds the length of the name that was replaced, and the value follows low byte
  // first, so fewer than three bytes cannot hold a reference.
  if (length < 3) return false;
  *value = static_cast<uint16_t>(ArgumentByte(system, at + 1) | ArgumentByte(system, at + 2) << 8);
  // Adding the old name's length skips its leftover characters too and lands on the byte that
  // ended the name.
  state.argument_cursor = static_cast<uint16_t>(at + length);
  return true;
}

// Rewrites the name that starts at the position into a ResolvedReference.
void RewriteReference(System& system, unsigned start, unsigned length, uint16_t value) {
  // Longer names would not read back as resolved: they stay text and are
  // looked up again on each use.
  if (length < 3 || length > 0x20) return;
  // The text keeps its length, so no later offset shifts. A four-character name with value 300
  // becomes the bytes 4, 0x2C, 1 and then its own unchanged fourth character.
  SetByte(system, start, static_cast<uint8_t>(length));
  SetByte(system, start + 1, static_cast<uint8_t>(value & 0xFF));
  SetByte(system, start + 2, static_cast<uint8_t>(value >> 8));
}

// The memory number of a numeric memory by the place of its declaration's
// DeclarationNumber, range-checked: -1 when it is not one.
int NumericMemoryAt(const System& system, unsigned number_position) {
  // Position 0 is refused because the command code is read from the byte before it.
  if (number_position == 0 || number_position >= kProgramTextSize) return -1;
  const uint8_t* text = system.script.program.text;
  if (text[number_position - 1] != command::MEM) return -1;
  uint8_t number = text[number_position];
  if (number < 1 || number > kNumericMemoryCount) return -1;
  // Declarations number the memories from 1, while the memory array is indexed from 0.
  return number - 1;
}

// Reads a name at the cursor and looks it up as a numeric memory, rewriting
// it in place with the value the reader of this position uses.
enum class NumericEncoding : uint8_t { kDeclarationPlace, kDoubledIndex };

uint8_t ReadNumericMemory(System& system, NumericEncoding encoding, uint8_t* memory, uint8_t* terminator) {
  ScriptState& state = system.script.state;
  uint8_t first = ArgumentByte(system, state.argument_cursor);
  if (first == 0) return Fail(system);
  if (IsResolvedMark(first)) {
    uint16_t value = 0;
    if (!TakeResolved(system, &value)) return Fail(system);
    int index;
    if (encoding == NumericEncoding::kDeclarationPlace) {
      index = NumericMemoryAt(system, value);
    } else {
      // An odd value cannot be a doubled index, and the bound keeps the index inside the numeric
      // memories.
      index = (value % 2 == 0 && value / 2 < kNumericMemoryCount) ? value / 2 : -1;
    }
    if (index < 0) return Fail(system);
    *memory = static_cast<uint8_t>(index);
    *terminator = ArgumentByte(system, state.argument_cursor);
    return 0;
  }
  unsigned start = state.argument_cursor;
  // ReadName returns an error without raising the flag, so it is raised here; LookupDeclaration
  // below raises it itself.
  if (ReadName(system, terminator) != 0) return Fail(system);
  Declaration found;
  if (LookupDeclaration(system, command::MEM, &found) != 0) return 1;
  int index = NumericMemoryAt(system, found.number_position);
  if (index < 0) {
    NoteFault(system, "\"%s\" is not a numeric memory", system.script.buffers.token);
    return Fail(system);
  }
  *memory = static_cast<uint8_t>(index);
  uint16_t value = encoding == NumericEncoding::kDeclarationPlace ? found.number_position
                                                                  : static_cast<uint16_t>(2 * index);
  // The cursor already stands on the terminator, so its distance from the start is the name's
  // length.
  RewriteReference(system, start, state.argument_cursor - start, value);
  return 0;
}

// One element of a wildcard pattern at p: what it matches and its width.
struct PatternItem {
  enum Kind : uint8_t { kEnd, kAny, kDigit, kNonDigit, kHex, kLiteral } kind = kEnd;
  uint8_t literal = 0;
  unsigned width = 0;
};

PatternItem PatternItemAt(const uint8_t* pattern, unsigned p, MatchMode mode) {
  uint8_t c = pattern[p];
  if (c == 0) return {PatternItem::kEnd, 0, 0};
  if (mode == MatchMode::kExact) return {PatternItem::kLiteral, c, 1};
  switch (c) {
    case '?': return {PatternItem::kAny, 0, 1};
    case '%': return {PatternItem::kDigit, 0, 1};
    case '&': return {PatternItem::kNonDigit, 0, 1};
    case '$': return {PatternItem::kHex, 0, 1};
    case '\\': {
      uint8_t next = pattern[p + 1];
      // A lone backslash at the end of the pattern ends it and matches nothing.
      if (next == 0) return {PatternItem::kEnd, 0, 0};
      if (next == '?' || next == '%' || next == '&' || next == '$' || next == '\\') {
        return {PatternItem::kLiteral, next, 2};
      }
      // Before any other character the backslash stands for itself, and that character is read as
      // the next item.
      return {PatternItem::kLiteral, '\\', 1};
    }
    default: return {PatternItem::kLiteral, c, 1};
  }
}

bool ItemMatches(const PatternItem& item, uint8_t c) {
  switch (item.kind) {
    case PatternItem::kAny: return true;
    case PatternItem::kDigit: return IsDecimalDigit(c);
    case PatternItem::kNonDigit: return !IsDecimalDigit(c);
    case PatternItem::kHex: return IsHexDigit(c);
    case PatternItem::kLiteral: return c == item.literal;
    case PatternItem::kEnd: return false;
  }
  return false;
}

// Bounds how far MatchPattern looks into a text, even when no closing 0 turns up.
constexpr unsigned kMatchTextLimit = 1024;

}  // namespace

// Positions past the program text read as 0, which the readers take as the end of the argument, so
// a cursor that runs off the end stops them.
uint8_t ArgumentByte(const System& system, unsigned position) {
  return position < kProgramTextSize ? system.script.program.text[position] : 0;
}

bool JumpReferenceTarget(const ProgramStore& program, unsigned argument, unsigned line, unsigned* target) {
  if (argument + 2 >= kProgramTextSize) return false;
  const uint8_t* text = program.text;
  unsigned distance = text[argument + 1] | text[argument + 2] << 8;
  unsigned count = program.command_count;
  if (text[argument] == 1) {
    if (line + distance >= count) return false;
    *target = line + distance;
  } else {
    if (distance > line) return false;
    *target = line - distance;
  }
  return true;
}

uint8_t ConvertDecimalField(System& system, const uint8_t* field, bool quiet, uint16_t* value) {
  ParseBuffers& buffers = system.script.buffers;
  // Five digits can reach 99999, which does not fit in 16 bits, so the sum is kept in 32 and
  // checked afterwards.
  uint32_t total = 0;
  for (unsigned i = 0; i < 5; ++i) {
    if (!IsDecimalDigit(field[i])) {
      if (!quiet) Say(system, "\x1b[41mdecimal number is improper\n");
      *value = 0;
      return Fail(system);
    }
    total = total * 10 + (field[i] - '0');
  }
  if (total > 0xFFFF) {
    NoteFault(system, "a number above 65535");
    // A value such as 70000 has a permitted number of digits but is too large; it fails with the
    // value at 0xFFFF and this flag set.
    buffers.number_overflow = true;
    *value = 0xFFFF;
    return Fail(system);
  }
  buffers.number_overflow = false;
  *value = static_cast<uint16_t>(total);
  return 0;
}

uint8_t ConvertHexField(System& system, const uint8_t* field, bool quiet, uint16_t* value) {
  uint16_t total = 0;
  for (unsigned i = 0; i < 4; ++i) {
    uint8_t c = field[i];
    uint8_t digit;
    if (IsDecimalDigit(c)) {
      digit = static_cast<uint8_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint8_t>(c - 'A' + 10);
    } else {
      if (!quiet) Say(system, "\x1b[41mhexadecimal number is improper\n");
      *value = 0;
      return Fail(system);
    }
    // Each digit shifts the earlier ones up by four bits, so the four digits fill the 16 bits
    // exactly.
    total = static_cast<uint16_t>(total << 4 | digit);
  }
  *value = total;
  return 0;
}

// Starts at the number itself, so the caller has already stepped over the '#'. Only success moves
// the cursor; a failure leaves it in place and sets the shared value to 0. Quiet mode holds back
// the messages, but the fault is still noted and the error flag still raised.
uint8_t ParseNumber(System& system, NumberMode mode) {
  ScriptState& state = system.script.state;
  ParseBuffers& buffers = system.script.buffers;
  CopyToBuffer(system.script.program.text + (state.argument_cursor < kProgramTextSize ? state.argument_cursor : kProgramTextSize),
               buffers.number, RemainingText(state.argument_cursor));
  uint16_t value = 0;
  uint8_t terminator = 0;
  int read = ScanNumber(system, buffers.number, mode, &value, &terminator);
  if (read < 0) {
    if (mode != NumberMode::kQuiet) Say(system, "\x1b[41mfigure is improper\r\n");
    // For a number above 65535 the conversion has already noted its reason, and that one stands.
    NoteFault(system, "the number at \"%.12s\" is wrong: 1 to 5 decimal digits, or H and 1 to 4 hex digits",
              buffers.number);
    buffers.number_value = 0;
    return Fail(system);
  }
  buffers.number_value = value;
  buffers.number_terminator = terminator;
  state.argument_cursor = static_cast<uint16_t>(state.argument_cursor + read);
  return 0;
}

// Reads a number from outside the program text, so the cursor does not move. The buffers' value
// and terminator are replaced as in ParseNumber, and the current command still decides whether a
// ';' ends the number.
uint8_t ParseNumberText(System& system, const uint8_t* text, uint16_t* value) {
  ParseBuffers& buffers = system.script.buffers;
  CopyToBuffer(text, buffers.number, kStringSize);
  uint8_t terminator = 0;
  if (ScanNumber(system, buffers.number, NumberMode::kQuiet, value, &terminator) < 0) {
    buffers.number_value = 0;
    *value = 0;
    return Fail(system);
  }
  buffers.number_value = *value;
  buffers.number_terminator = terminator;
  return 0;
}

uint8_t ParseSendString(System& system) {
  ScriptState& state = system.script.state;
  uint8_t* send = system.script.buffers.send;
  TextEnd ends = CurrentEntry(system).ends;
  bool needs_apostrophe = ends == TextEnd::kApostropheNeeded;
  bool apostrophe_ends = needs_apostrophe || ends == TextEnd::kApostrophe;
  bool comma_ends = ends == TextEnd::kComma;
  // The cursor arrives on the byte before the text, which is stepped over unread.
  ++state.argument_cursor;
  unsigned length = 0;
  while (length < kStringSize) {
    uint8_t c = ArgumentByte(system, state.argument_cursor);
    if (c == '#') {
      ++state.argument_cursor;
      // Where apostrophes end the text, AB#13_' gives the bytes A, B and 13. The number's '_' is
      // consumed, so the text goes on right after it.
      if (ParseNumber(system, NumberMode::kEscape) != 0) return 1;
      if (system.script.buffers.number_value > 0xFF) {
        NoteFault(system, "a #number in a text is above 255");
        return Fail(system);
      }
      send[length++] = static_cast<uint8_t>(system.script.buffers.number_value);
      continue;
    }
    if (c == 0) {
      send[length] = 0;
      if (!needs_apostrophe) return 0;
      NoteFault(system, "the text does not end with an apostrophe");
      return Fail(system);
    }
    // An apostrophe or comma that does not end this command's texts is copied like any other
    // character. The cursor stays on the one that does.
    if ((c == '\'' && apostrophe_ends) || (c == ',' && comma_ends)) {
      send[length] = 0;
      return 0;
    }
    send[length++] = c;
    ++state.argument_cursor;
  }
  send[kStringSize - 1] = 0;
  // Reaching here means the buffer filled up before an end was found, leaving no room for the
  // closing 0.
  NoteFault(system, "a text longer than %u characters", kStringSize - 1);
  return Fail(system);
}

// Leaves the name in the token buffer, where LookupDeclaration expects it, and the cursor on its
// terminator. It returns 1 without raising the error flag, which is left to the callers.
uint8_t ReadName(System& system, uint8_t* terminator) {
  ScriptState& state = system.script.state;
  uint8_t* token = system.script.buffers.token;
  TextEnd ends = CurrentEntry(system).ends;
  bool semicolon_ends = ends == TextEnd::kSemicolon || ends == TextEnd::kSemicolonAlways;
  unsigned length = 0;
  while (true) {
    uint8_t c = ArgumentByte(system, state.argument_cursor + length);
    if (c == ',' || c == 0 || (c == ';' && semicolon_ends)) {
      *terminator = c;
      break;
    }
    // A ';' that does not end this command's texts is an error rather than part of the name. The
    // cursor has not moved at this point.
    if (c == ';' || length == kStringSize) {
      if (c == ';')
        NoteFault(system, "a name holds a ';'");
      else
        NoteFault(system, "a name longer than %u characters", kStringSize - 1);
      token[0] = 0;
      return 1;
    }
    token[length++] = c;
  }
  token[length] = 0;
  state.argument_cursor = static_cast<uint16_t>(state.argument_cursor + length);
  // Three is also the fewest bytes RewriteReference can overwrite.
  if (length >= 3) return 0;
  NoteFault(system, "the name \"%s\" is shorter than 3 characters", token);
  return 1;
}

unsigned CopyDeclaredName(const System& system, unsigned at, uint8_t* name, unsigned limit) {
  // A label's name follows its command code directly; other declarations have their number byte in
  // between.
  unsigned start = at + (ArgumentByte(system, at) == command::LABEL ? 1 : 2);
  unsigned length = 0;
  while (length < limit) {
    uint8_t c = ArgumentByte(system, start + length);
    if (c == ',' || c == 0) break;
    name[length++] = c;
  }
  // The name buffer needs limit + 1 bytes, for a name that fills the limit.
  name[length] = 0;
  return length;
}

// Compares the name in the token buffer with each declaration of the given kind in line order, so
// the first of two equal names is found. The compare buffer is overwritten on the way, and on
// failure the wanted name is also shown in red.
uint8_t LookupDeclaration(System& system, CommandCode kind, Declaration* found) {
  const ProgramStore& program = system.script.program;
  uint8_t* candidate = system.script.buffers.compare;
  const uint8_t* wanted = system.script.buffers.token;
  for (unsigned line = 0; line < program.command_count && line < kLineTableSize; ++line) {
    unsigned at = program.line_table[line];
    if (ArgumentByte(system, at) != kind) continue;
    CopyDeclaredName(system, at, candidate, kStringSize);
    // StringsEqual returns 0 for equal texts.
    if (StringsEqual(candidate, wanted) == 0) {
      found->line = static_cast<uint16_t>(line);
      // The byte after the command code, which holds the number for memory declarations.
      found->number_position = static_cast<uint16_t>(at + 1);
      return 0;
    }
  }
  SayInRed(system, wanted, 0);
  NoteFault(system, "no %s declares the name \"%s\"", KeywordOf(kind), wanted);
  return Fail(system);
}

// Reads a memory, a comma, and then either a second memory or a '#' number. Depending on
// second_immediate, only one of immediate and second is filled in.
uint8_t ReadMemoryOperands(System& system, MemoryOperands* operands) {
  ScriptState& state = system.script.state;
  ++state.argument_cursor;
  uint8_t terminator = 0;
  // Kept from before the read, because ReadNumericMemory may replace the name with a reference.
  uint8_t first_byte = ArgumentByte(system, state.argument_cursor);
  if (first_byte == 0) return Fail(system);
  if (ReadNumericMemory(system, NumericEncoding::kDeclarationPlace, &operands->first, &terminator) != 0) return 1;
  // A resolved reference's terminator counts as the comma.
  if (!IsResolvedMark(first_byte) && terminator != ',') return Fail(system);
  ++state.argument_cursor;
  uint8_t c = ArgumentByte(system, state.argument_cursor);
  if (c == '#') {
    ++state.argument_cursor;
    if (ParseNumber(system, NumberMode::kNormal) != 0) return 1;
    operands->immediate = system.script.buffers.number_value;
    operands->second_immediate = true;
    operands->second_terminator = system.script.buffers.number_terminator;
    return 0;
  }
  if (c == 0) return Fail(system);
  operands->second_immediate = false;
  if (ReadNumericMemory(system, NumericEncoding::kDeclarationPlace, &operands->second, &terminator) != 0) return 1;
  // After a resolved reference the caller sees a comma here, whatever byte follows it.
  operands->second_terminator = IsResolvedMark(c) ? static_cast<uint8_t>(',') : terminator;
  return 0;
}

// Takes a '#' number or a memory name. For a memory the value is its content at the time of
// reading, and the memory number is given as well; for a number the memory field is left alone.
uint8_t ReadValueOperand(System& system, ValueOperand* operand) {
  ScriptState& state = system.script.state;
  ++state.argument_cursor;
  if (ArgumentByte(system, state.argument_cursor) == '#') {
    ++state.argument_cursor;
    if (ParseNumber(system, NumberMode::kNormal) != 0) return 1;
    operand->value = system.script.buffers.number_value;
    operand->is_memory = false;
    return 0;
  }
  uint8_t terminator = 0;
  if (ReadNumericMemory(system, NumericEncoding::kDoubledIndex, &operand->memory, &terminator) != 0) return 1;
  operand->is_memory = true;
  operand->value = system.script.memories.numbers[operand->memory];
  return 0;
}

uint8_t ReadStringRef(System& system, uint8_t* memory) {
  ScriptState& state = system.script.state;
  ++state.argument_cursor;
  uint8_t first = ArgumentByte(system, state.argument_cursor);
  if (first == 0) return Fail(system);
  if (IsResolvedMark(first)) {
    uint16_t value = 0;
    if (!TakeResolved(system, &value)) return Fail(system);
    // A resolved string memory is stored as its index times kStringSize, so a value that is not a
    // multiple, or lies beyond the last memory, is refused.
    if (value % kStringSize != 0 || value / kStringSize >= kStringMemoryCount) return Fail(system);
    *memory = static_cast<uint8_t>(value / kStringSize);
    return 0;
  }
  unsigned start = state.argument_cursor;
  uint8_t terminator = 0;
  if (ReadName(system, &terminator) != 0) return Fail(system);
  Declaration found;
  if (LookupDeclaration(system, command::WMEM, &found) != 0) return 1;
  uint8_t number = ArgumentByte(system, found.number_position);
  if (number < 1 || number > kStringMemoryCount) return Fail(system);
  *memory = static_cast<uint8_t>(number - 1);
  RewriteReference(system, start, state.argument_cursor - start, static_cast<uint16_t>(*memory * kStringSize));
  return 0;
}

// Takes the name only as text: a resolved reference is refused and the name is not rewritten, so
// each use looks it up again.
uint8_t ReadNamedNumericMemory(System& system, uint8_t* memory, uint8_t* terminator) {
  if (IsResolvedMark(ArgumentByte(system, system.script.state.argument_cursor))) return Fail(system);
  if (ReadName(system, terminator) != 0) return Fail(system);
  Declaration found;
  if (LookupDeclaration(system, command::MEM, &found) != 0) return 1;
  int index = NumericMemoryAt(system, found.number_position);
  if (index < 0) return Fail(system);
  *memory = static_cast<uint8_t>(index);
  return 0;
}

// Looks for the pattern from start onwards and gives the text position just behind the match
// through after, which may be null. The wildcard pattern A% in xA1 fails at x, matches A1 from
// position 1 and gives 3. An empty pattern matches only where the text is empty too.
bool MatchPattern(const uint8_t* pattern, const uint8_t* text, unsigned start, MatchMode mode, unsigned* after) {
  if (PatternItemAt(pattern, 0, mode).kind == PatternItem::kEnd) {
    if (after) *after = start;
    return text[start] == 0;
  }
  // A failed partial match resumes one character after where it began, so
  // that a pattern is found wherever it occurs.
  for (unsigned begin = start; begin < kMatchTextLimit; ++begin) {
    if (text[begin] == 0) return false;
    unsigned p = 0;
    unsigned t = begin;
    while (true) {
      PatternItem item = PatternItemAt(pattern, p, mode);
      if (item.kind == PatternItem::kEnd) {
        if (mode == MatchMode::kWildcardToEnd && text[t] != 0) return false;
        if (after) *after = t;
        return true;
      }
      // Each item needs one byte of text, so when the text runs out here, a later start with even
      // less text would fail as well.
      if (t >= kMatchTextLimit || text[t] == 0) return false;
      if (!ItemMatches(item, text[t])) break;
      p += item.width;
      ++t;
    }
  }
  return false;
}

// The port comes from the current command's entry, and the text is what ParseSendString left in
// the send buffer.
void SendBytes(System& system) {
  int port = CurrentEntry(system).port;
  const uint8_t* send = system.script.buffers.send;
  for (unsigned i = 0; i < kStringSize && send[i] != 0; ++i) SendByte(system, port, send[i]);
}

void CommandError(System& system) {
  // This general reason is kept only if no reader has noted a more exact one for the command.
  NoteFault(system, "the argument is not one %s takes", KeywordOf(system.script.state.current_command));
  SayCommandMistake(system, KeywordOf(system.script.state.current_command));
  system.script.state.error_flag = 1;
}

}  // namespace peliotre
