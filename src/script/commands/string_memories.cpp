// The string-memory commands: moving, joining, measuring, comparing,
// converting and splitting the 256-byte strings. A string ends at its first
// 0 byte or, without one, after all 256 bytes: every read below stops there,
// and no write reaches past the 256th byte.
#include <cstdint>
#include <cstring>

#include "common/text_ops.h"
#include "core/system.h"
#include "script/commands/argument_cursor.h"
#include "script/commands/handlers.h"
#include "script/interpreter.h"
#include "script/parsing.h"

namespace peliotre {

namespace {

constexpr unsigned kFieldSize = 32;
// 256 bytes at 32 bytes a field give 8 fields, numbered 0 to 7 in the code and 1 to 8 in the
// operands of DVWM.
constexpr unsigned kFieldCount = kStringSize / kFieldSize;
// 28 bytes take 28 * 9 = 252 characters, the last comma becoming the 0 byte; 29 would take 261 and
// no longer fit in 256.
constexpr unsigned kBinaryBytes = 28;  // what WMBIN's 8 digits and a comma per byte fit in a string

uint8_t CursorByte(const System& system) { return ArgumentByte(system, system.script.state.argument_cursor); }
uint8_t NextByte(const System& system) { return ArgumentByte(system, system.script.state.argument_cursor + 1u); }
uint8_t* StringOf(System& system, uint8_t memory) { return system.script.memories.strings[memory]; }
// Returns a reference, so assigning to the result writes the memory itself.
uint16_t& NumberOf(System& system, uint8_t memory) { return system.script.memories.numbers[memory]; }

// A 1-based position as an index into a string: 0 counts as 1, values above
// 256 as 256.
unsigned PositionIndex(uint16_t position) {
  // Handled apart because 0 - 1 would wrap around to a huge unsigned index.
  if (position == 0) return 0;
  // The result lies between 0 and 255, so callers index a string with it unchecked: 1 gives 0, 256
  // gives 255 and 300 gives 255 too.
  return position > kStringSize ? kStringSize - 1 : position - 1u;
}

// A string memory after the character at the cursor, with the character that
// ends it.
bool ReadString(System& system, uint8_t* memory, uint8_t* terminator) {
  if (ReadStringRef(system, memory) != 0) return false;
  *terminator = CursorByte(system);
  return true;
}

// A string memory that must be followed by a comma.
bool ReadStringThenComma(System& system, uint8_t* memory) {
  uint8_t terminator = 0;
  return ReadString(system, memory, &terminator) && terminator == ',';
}

// A numeric memory named after the character at the cursor, looked up on
// every execution.
bool ReadNumeric(System& system, uint8_t* memory, uint8_t* terminator) {
  StepCursor(system);
  return ReadNamedNumericMemory(system, memory, terminator) == 0;
}

bool ReadNumericThenComma(System& system, uint8_t* memory) {
  uint8_t terminator = 0;
  return ReadNumeric(system, memory, &terminator) && terminator == ',';
}

// An operand that may be left out. The flag keeps an empty field apart from a written 0, which
// MOVWM treats differently: a 0 destination writes one character, an empty one replaces the
// string.
struct Value {
  bool given = false;
  uint16_t value = 0;
};

// A value operand after the character at the cursor.
bool ReadValue(System& system, Value* value) {
  ValueOperand operand;
  if (ReadValueOperand(system, &operand) != 0) return false;
  *value = Value{true, operand.value};
  return true;
}

// A field that may be empty: a comma right after the one at the cursor
// leaves it empty, with the cursor on that comma.
bool ReadOptionalValue(System& system, Value* value) {
  // The next byte is looked at before the cursor moves. Stepping onto the comma leaves the cursor
  // on the character after the field, just as reading a value does, so callers test for the
  // separator the same way in both cases.
  if (NextByte(system) == ',') {
    StepCursor(system);
    *value = Value{};
    return true;
  }
  return ReadValue(system, value);
}

// 'text' or a string memory after the character at the cursor. A literal
// is decoded into the SendBuffer, cleared first, and the cursor ends after
// its closing apostrophe.
struct Source {
  bool literal = false;
  uint8_t memory = 0;
};

// Runs during a check as well, so a literal overwrites the SendBuffer even when the command is not
// executed. The literal stays there until the handler uses it; nothing in between may write to
// that buffer.
bool ReadSource(System& system, Source* source) {
  if (NextByte(system) != '\'') {
    source->literal = false;
    return ReadStringRef(system, &source->memory) == 0;
  }
  StepCursor(system);
  // MOVWM and DVWM can copy all 256 bytes or pick one by position, so bytes left behind a short
  // literal from an earlier use would otherwise end up in a memory.
  std::memset(system.script.buffers.send, 0, kStringSize);
  if (ParseSendString(system) != 0) return false;
  // Past the apostrophe the cursor stands on the separator, where it also stands after a string
  // memory.
  if (CursorByte(system) == '\'') StepCursor(system);
  source->literal = true;
  return true;
}

// The source's 256 bytes in the SendBuffer, as the commands that move
// characters take them: a later write to a memory cannot change them.
const uint8_t* SourceInSendBuffer(System& system, const Source& source) {
  uint8_t* send = system.script.buffers.send;
  // A literal is already in place from ReadSource; a memory is copied whole, including the bytes
  // behind its 0 byte.
  if (!source.literal) CopyN(StringOf(system, source.memory), send, kStringSize);
  return send;
}

// One option character after a comma, and then the end of the argument;
// 0 when no option follows.
bool ReadFinalOption(System& system, uint8_t terminator, uint8_t* option) {
  *option = 0;
  if (terminator == 0) return true;
  if (terminator != ',') return false;
  StepCursor(system);
  *option = CursorByte(system);
  // A comma with nothing behind it is an error, while a missing comma is a valid command without
  // option.
  if (*option == 0) return false;
  StepCursor(system);
  return CursorByte(system) == 0;
}

// Collects the first five digits wherever they stand and skips other characters: "A12B3" gives
// 123, "1234567" gives 12345, and a text without digits gives 0.
uint16_t DecimalDigitsValue(System& system, const uint8_t* text) {
  uint8_t field[5] = {'0', '0', '0', '0', '0'};
  uint8_t digits[5];
  unsigned count = 0;
  unsigned length = TextLength(text);
  for (unsigned i = 0; i < length && count < 5; ++i) {
    if (IsDecimalDigit(text[i])) digits[count++] = text[i];
  }
  // Right-aligns the digits over the zeros. With three digits the first goes to field[2], so 1, 2,
  // 3 becomes 00123.
  for (unsigned k = 0; k < count; ++k) field[5 - count + k] = digits[k];
  uint16_t value = 0;
  // Text is not an argument: too large a value is the maximum, not an error.
  uint8_t error = system.script.state.error_flag;
  ConvertDecimalField(system, field, true, &value);
  // Puts back the flag as it stood before the conversion, so an error set earlier is kept as well.
  system.script.state.error_flag = error;
  return value;
}

// Needs four hex digits at the very start, in either case, and ignores what follows them. One
// other character among the four, such as the 0 byte that ends "1F", makes the whole result 0.
uint16_t HexDigitsValue(System& system, const uint8_t* text) {
  uint8_t field[4];
  for (unsigned i = 0; i < 4; ++i) {
    if (!IsHexDigit(text[i])) return 0;
    field[i] = UpperCaseLetter(text[i]);
  }
  uint16_t value = 0;
  ConvertHexField(system, field, true, &value);
  return value;
}

// The compared text of IFWM: w's characters from position from to position
// to, both included, stopping at w's end.
void CopyRange(const uint8_t* text, unsigned from, unsigned to, uint8_t* buffer) {
  unsigned length = TextLength(text);
  unsigned count = 0;
  // Reversed positions compare a single character: 5 and 3 give the one at position 5. A start
  // beyond the end of the text leaves the buffer empty.
  if (to < from) to = from;
  for (unsigned i = from; i <= to && i < length; ++i) buffer[count++] = text[i];
  buffer[count] = 0;
}

// A DVWM field number: empty or 0 counts as 1.
unsigned FieldValue(const Value& value) { return value.given && value.value != 0 ? value.value : 1; }

// Moves each 32-byte field to its neighbour, with the one at the edge going round to the other
// end: upwards field 8 lands in field 1, downwards field 1 lands in field 8.
void RotateFields(uint8_t* string, bool up) {
  uint8_t before[kStringSize];
  // The fields are read from a copy, because each write replaces a field that another step still
  // has to read.
  CopyN(string, before, kStringSize);
  for (unsigned k = 0; k < kFieldCount; ++k) {
    // Adding kFieldCount - 1 steps back by one without going below 0: for k = 0 it gives 7 % 8 =
    // 7.
    unsigned target = up ? (k + 1) % kFieldCount : (k + kFieldCount - 1) % kFieldCount;
    CopyToTerminator(before + k * kFieldSize, string + target * kFieldSize, 0, kFieldSize);
  }
}

}  // namespace

// Which positions are given decides between three moves: neither copies the whole string, a source
// position alone makes a one-character string, and a destination replaces one character in place.
void HandleMovwm(System& system) {
  uint8_t target = 0;
  Value destination;
  Source source;
  Value from;
  if (!ReadStringThenComma(system, &target)) return CommandError(system);
  if (!ReadOptionalValue(system, &destination) || CursorByte(system) != ',') return CommandError(system);
  if (!ReadSource(system, &source) || CursorByte(system) != ',') return CommandError(system);
  if (!ReadOptionalValue(system, &from)) return CommandError(system);
  // Everything above is parsing, so a checking run has tested the syntax and ends before this
  // handler writes a memory. The other handlers with operands keep the same order; an operand read
  // below this line would go unchecked.
  if (Checking(system)) return FinishCommand(system);
  const uint8_t* bytes = SourceInSendBuffer(system, source);
  uint8_t* string = StringOf(system, target);
  // With a destination but no source position, the first character of the source is taken.
  unsigned from_index = from.given ? PositionIndex(from.value) : 0;
  if (!destination.given && !from.given) {
    CopyN(bytes, string, kStringSize);
  } else if (!destination.given) {
    uint8_t character = bytes[from_index];
    std::memset(string, 0, kStringSize);
    string[0] = character;
  } else {
    // Changes one byte and adds no terminator. Position 5 of the string "AB" is written behind its
    // 0 byte, so the string still reads as "AB".
    string[PositionIndex(destination.value)] = bytes[from_index];
  }
  FinishCommand(system);
}

// Joins in the SendBuffer and copies back at the end, so a string can be added to itself: "AB"
// becomes "ABAB".
void HandleAddwm(System& system) {
  uint8_t target = 0;
  uint8_t addition = 0;
  uint8_t terminator = 0;
  if (!ReadStringThenComma(system, &target) || !ReadString(system, &addition, &terminator)) {
    return CommandError(system);
  }
  if (Checking(system)) return FinishCommand(system);
  uint8_t* joined = system.script.buffers.send;
  CopyN(StringOf(system, target), joined, kStringSize);
  unsigned length = TextLength(joined);
  // A target that already fills 256 bytes has no room left and stays as it is.
  if (length == kStringSize) return FinishCommand(system);
  const uint8_t* tail = StringOf(system, addition);
  unsigned tail_length = TextLength(tail);
  // What does not fit is dropped without an error: adding 10 characters to 250 keeps the first 6
  // of them.
  for (unsigned i = 0; i < tail_length && length < kStringSize; ++i) joined[length++] = tail[i];
  // Cut at 256 bytes the result has no 0 byte.
  if (length < kStringSize) joined[length] = 0;
  CopyN(joined, StringOf(system, target), kStringSize);
  FinishCommand(system);
}

void HandleLenwm(System& system) {
  uint8_t number = 0;
  uint8_t string = 0;
  uint8_t terminator = 0;
  if (!ReadNumericThenComma(system, &number) || !ReadString(system, &string, &terminator)) {
    return CommandError(system);
  }
  if (Checking(system)) return FinishCommand(system);
  // The result runs from 0 for an empty string to 256 for one without a 0 byte.
  NumberOf(system, number) = static_cast<uint16_t>(TextLength(StringOf(system, string)));
  FinishCommand(system);
}

void HandleIfwm(System& system) {
  Source source;
  uint8_t string = 0;
  Value from;
  Value to;
  if (!ReadSource(system, &source) || CursorByte(system) != ',') return CommandError(system);
  if (!ReadStringThenComma(system, &string)) return CommandError(system);
  StepCursor(system);
  uint8_t operation = CursorByte(system);
  if (operation != '=' && operation != '<') return CommandError(system);
  StepCursor(system);
  // After the operation one separator character, then the two positions.
  if (CursorByte(system) != 0) {
    // The positions come as a pair or not at all, so from.given alone tells below whether both
    // were read.
    if (!ReadValue(system, &from) || CursorByte(system) != ',' || !ReadValue(system, &to)) {
      return CommandError(system);
    }
  }
  if (Checking(system)) return FinishCommand(system);
  const uint8_t* wanted = SourceInSendBuffer(system, source);
  uint8_t* compared = system.script.buffers.compare;
  const uint8_t* text = StringOf(system, string);
  if (from.given) {
    // The positions are 1-based and inclusive: 2 and 4 on "ABCDE" compare "BCD".
    CopyRange(text, PositionIndex(from.value), PositionIndex(to.value), compared);
  } else {
    CopyString(text, compared);
  }
  bool holds = operation == '=' ? StringsEqual(wanted, compared) == 0
                                : MatchPattern(wanted, compared, 0, MatchMode::kExact);
  // When the condition holds, execution goes on with the next line; otherwise that line is
  // skipped.
  if (holds) return FinishCommand(system);
  SkipNext(system);
}

void HandleTestwm(System& system) {
  Source pattern;
  uint8_t string = 0;
  uint8_t terminator = 0;
  if (!ReadSource(system, &pattern) || CursorByte(system) != ',') return CommandError(system);
  if (!ReadString(system, &string, &terminator)) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  uint8_t* token = system.script.buffers.token;
  // The pattern is matched from the token buffer, whichever of its two places it came from. The
  // searched string is used directly from its memory.
  CopyString(pattern.literal ? system.script.buffers.send : StringOf(system, pattern.memory), token);
  // Found is the reverse of the IF commands: the next line is skipped.
  if (MatchPattern(token, StringOf(system, string), 0, MatchMode::kWildcardToEnd)) return SkipNext(system);
  FinishCommand(system);
}

void HandleCnvwn(System& system) {
  uint8_t string = 0;
  uint8_t number = 0;
  uint8_t terminator = 0;
  uint8_t option = 0;
  if (!ReadStringThenComma(system, &string) || !ReadNumeric(system, &number, &terminator) ||
      !ReadFinalOption(system, terminator, &option) || (option != 0 && option != 'H')) {
    return CommandError(system);
  }
  if (Checking(system)) return FinishCommand(system);
  const uint8_t* text = StringOf(system, string);
  // The two readings differ on the same text: "12AB" gives 12 without the option and 0x12AB = 4779
  // with H.
  NumberOf(system, number) = option == 'H' ? HexDigitsValue(system, text) : DecimalDigitsValue(system, text);
  FinishCommand(system);
}

void HandleCnvnw(System& system) {
  uint8_t number = 0;
  uint8_t string = 0;
  uint8_t terminator = 0;
  uint8_t option = 0;
  if (!ReadNumericThenComma(system, &number) || !ReadString(system, &string, &terminator) ||
      !ReadFinalOption(system, terminator, &option)) {
    return CommandError(system);
  }
  bool hex = option == 'H';
  bool padded = option >= '2' && option <= '5';
  // Tested before the check ends the command, so a wrong option is already reported there.
  if (option != 0 && !hex && !padded) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  uint16_t value = NumberOf(system, number);
  // Room for the five digits of 65535 and the 0 byte.
  uint8_t text[6];
  if (hex) {
    NumberText digits;
    FourHexDigits(digits, value);
    // Just the four digits are copied, so the 0 byte that CopyString stops at is set by hand.
    CopyN(reinterpret_cast<const uint8_t*>(digits.text), text, 4);
    text[4] = 0;
  } else {
    // The option character becomes a number of digits, '4' giving 4; without an option it is 1.
    DecimalText(value, padded ? option - '0' : 1u, text);
  }
  CopyString(text, StringOf(system, string));
  FinishCommand(system);
}

void HandleCnvww(System& system) {
  uint8_t high = 0;
  uint8_t low = 0;
  uint8_t string = 0;
  uint8_t terminator = 0;
  if (!ReadNumericThenComma(system, &high) || !ReadNumericThenComma(system, &low) ||
      !ReadString(system, &string, &terminator)) {
    return CommandError(system);
  }
  if (Checking(system)) return FinishCommand(system);
  // The largest 32-bit value, 4294967295, has ten digits; the eleventh byte is for the 0.
  uint8_t text[11];
  // The high word is widened to 32 unsigned bits before the shift, which in a signed int could
  // overflow. High 1 and low 2 give 65538.
  DecimalText(uint32_t{NumberOf(system, high)} << 16 | NumberOf(system, low), 1, text);
  CopyString(text, StringOf(system, string));
  FinishCommand(system);
}

// Takes character codes into a number. Without a position the first code replaces the whole
// number; with one, L and H replace one half and keep the other, and A takes two neighbouring
// characters.
void HandleCnvwc(System& system) {
  uint8_t string = 0;
  uint8_t number = 0;
  uint8_t terminator = 0;
  Value position;
  uint8_t letter = 0;
  if (!ReadStringThenComma(system, &string) || !ReadNumeric(system, &number, &terminator)) {
    return CommandError(system);
  }
  if (terminator == ',') {
    if (!ReadValue(system, &position) || CursorByte(system) != ',') return CommandError(system);
    StepCursor(system);
    letter = CursorByte(system);
    StepCursor(system);
    if ((letter != 'L' && letter != 'H' && letter != 'A') || CursorByte(system) != 0) return CommandError(system);
  }
  if (Checking(system)) return FinishCommand(system);
  const uint8_t* text = StringOf(system, string);
  // A reference, because the L and H forms need the half of the number that they leave unchanged.
  uint16_t& value = NumberOf(system, number);
  unsigned at = PositionIndex(position.value);
  if (!position.given) {
    // An empty string gives 0 here, the value of its terminator.
    value = text[0];
  } else if (letter == 'L' || (letter == 'A' && at == 0)) {
    // A at the first character has no character before it for the high byte, so it acts like L.
    value = static_cast<uint16_t>((value & 0xFF00) | text[at]);
  } else if (letter == 'H') {
    value = static_cast<uint16_t>(text[at] << 8 | (value & 0x00FF));
  } else {
    // The position names the low byte and the character before it is the high byte: A at position
    // 2 of "AB" gives 0x4142 = 16706.
    value = static_cast<uint16_t>(text[at - 1] << 8 | text[at]);
  }
  FinishCommand(system);
}

// The reverse of CNVWC, with the same L, H and A forms, but here the letter comes before the
// position.
void HandleCnvcw(System& system) {
  uint8_t number = 0;
  uint8_t string = 0;
  uint8_t terminator = 0;
  uint8_t letter = 0;
  Value position;
  if (!ReadNumericThenComma(system, &number) || !ReadString(system, &string, &terminator)) {
    return CommandError(system);
  }
  if (terminator == ',') {
    StepCursor(system);
    letter = CursorByte(system);
    if (letter != 'L' && letter != 'H' && letter != 'A') return CommandError(system);
    StepCursor(system);
    if (CursorByte(system) != ',' || !ReadValue(system, &position) || CursorByte(system) != 0) {
      return CommandError(system);
    }
  }
  if (Checking(system)) return FinishCommand(system);
  uint16_t value = NumberOf(system, number);
  uint8_t high = static_cast<uint8_t>(value >> 8);
  uint8_t low = static_cast<uint8_t>(value & 0xFF);
  uint8_t* text = StringOf(system, string);
  unsigned at = PositionIndex(position.value);
  // The positioned forms write the bytes and no terminator.
  if (!position.given) {
    // The high byte is dropped, and a low byte of 0 leaves the string empty.
    text[0] = low;
    text[1] = 0;
  } else if (letter == 'L' || (letter == 'A' && at == 0)) {
    text[at] = low;
  } else if (letter == 'H') {
    text[at] = high;
  } else {
    // Same byte order as CNVWC, so reading back with A at the same position returns the number.
    text[at - 1] = high;
    text[at] = low;
  }
  FinishCommand(system);
}

void HandleBcnvcw(System& system) {
  uint8_t number = 0;
  uint8_t string = 0;
  uint8_t terminator = 0;
  if (!ReadNumericThenComma(system, &number) || !ReadString(system, &string, &terminator)) {
    return CommandError(system);
  }
  if (Checking(system)) return FinishCommand(system);
  uint16_t value = NumberOf(system, number);
  uint8_t* text = StringOf(system, string);
  // The highest bit comes first, and leading zeros are kept: 5 gives "0000000000000101".
  for (unsigned bit = 0; bit < 16; ++bit) text[bit] = (value & (0x8000 >> bit)) ? '1' : '0';
  text[16] = 0;
  FinishCommand(system);
}

// Reads the digits from the highest bit down, so a short text is left-aligned: "101" gives 0xA000
// = 40960, not 5.
void HandleBcnvwc(System& system) {
  uint8_t string = 0;
  uint8_t number = 0;
  uint8_t terminator = 0;
  if (!ReadStringThenComma(system, &string) || !ReadNumeric(system, &number, &terminator)) {
    return CommandError(system);
  }
  if (Checking(system)) return FinishCommand(system);
  const uint8_t* text = StringOf(system, string);
  unsigned length = TextLength(text);
  uint16_t value = 0;
  for (unsigned bit = 0; bit < 16 && bit < length; ++bit) {
    // Any character other than '1' counts as a 0 bit but still uses up its place.
    if (text[bit] == '1') value = static_cast<uint16_t>(value | 0x8000 >> bit);
  }
  NumberOf(system, number) = value;
  FinishCommand(system);
}

// Writes each character as eight binary digits with commas between them: "AB" becomes
// "01000001,01000010". Characters after the 28th are dropped.
void HandleWmbin(System& system) {
  uint8_t string = 0;
  uint8_t terminator = 0;
  if (!ReadString(system, &string, &terminator)) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  uint8_t* text = StringOf(system, string);
  unsigned count = TextLength(text);
  if (count > kBinaryBytes) count = kBinaryBytes;
  // The digits are built apart from the string, since the first nine written would cover
  // characters not yet converted.
  uint8_t digits[kStringSize];
  unsigned length = 0;
  // An empty string gives the digits of one 0 byte.
  for (unsigned i = 0; i < (count == 0 ? 1 : count); ++i) {
    uint8_t byte = count == 0 ? 0 : text[i];
    for (unsigned bit = 0; bit < 8; ++bit) digits[length++] = (byte & (0x80 >> bit)) ? '1' : '0';
    digits[length++] = ',';
  }
  // Turns the comma after the last group into the terminator.
  digits[length - 1] = 0;
  CopyString(digits, text);
  FinishCommand(system);
}

// The reverse of WMBIN: groups of eight digits become bytes, up to 28 of them. A group of eight
// zeros becomes a 0 byte, at which the resulting string then ends.
void HandleBinwm(System& system) {
  uint8_t string = 0;
  uint8_t terminator = 0;
  if (!ReadString(system, &string, &terminator)) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  uint8_t* text = StringOf(system, string);
  unsigned length = TextLength(text);
  uint8_t bytes[kBinaryBytes + 1];
  unsigned count = 0;
  unsigned bits = 0;
  unsigned pending = 0;
  for (unsigned i = 0; i < length && count < kBinaryBytes; ++i) {
    // Characters other than the two digits are skipped without closing a group, so commas are
    // optional and "0100,0001" is still one byte.
    if (text[i] != '0' && text[i] != '1') continue;
    pending = pending << 1 | (text[i] == '1' ? 1u : 0u);
    if (++bits == 8) {
      bytes[count++] = static_cast<uint8_t>(pending);
      bits = 0;
      pending = 0;
    }
  }
  // A last short group stands right-aligned in its byte.
  if (bits != 0 && count < kBinaryBytes) bytes[count++] = static_cast<uint8_t>(pending);
  CopyN(bytes, text, count);
  text[count] = 0;
  FinishCommand(system);
}

void HandleKnjchk(System& system) {
  uint8_t string = 0;
  uint8_t number = 0;
  uint8_t terminator = 0;
  if (!ReadStringThenComma(system, &string) || !ReadNumeric(system, &number, &terminator)) {
    return CommandError(system);
  }
  if (Checking(system)) return FinishCommand(system);
  // Looks at the first byte of the string alone; the rest has no influence on the result.
  NumberOf(system, number) = IsLeadByteByTable(StringOf(system, string)[0]) ? 1 : 0;
  FinishCommand(system);
}

// Accepts the command and does nothing else; its argument is not looked at.
void HandleKnjbs(System& system) { FinishCommand(system); }

void HandleFzcmp(System& system) {
  uint8_t string = 0;
  Value position;
  if (!ReadStringThenComma(system, &string) || !ReadValue(system, &position)) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  const uint8_t* text = StringOf(system, string);
  uint16_t p = position.value;
  // '0' runs the next line, '1' skips one, anything else (or no character
  // at p) skips two.
  unsigned advance = 3;
  // The position is not clamped as in the other commands: 0 or one past the end means no character
  // and keeps the advance of 3.
  if (p != 0 && p <= TextLength(text)) {
    uint8_t flag = text[p - 1];
    advance = flag == '0' ? 1 : flag == '1' ? 2 : 3;
  }
  JumpBy(system, 1, static_cast<uint16_t>(advance));
}

// Copies one 32-byte field into another. The destination numbers 10, 11 and 21 instead copy the
// whole string or rotate the fields of the target; a rotation still requires a source operand but
// does not use it.
void HandleDvwm(System& system) {
  uint8_t target = 0;
  Value destination;
  Source source;
  Value from;
  if (!ReadStringThenComma(system, &target)) return CommandError(system);
  if (!ReadOptionalValue(system, &destination) || CursorByte(system) != ',') return CommandError(system);
  if (!ReadSource(system, &source)) return CommandError(system);
  if (source.literal) {
    // A literal fills one field, so more than 32 characters are an error, found during the check
    // too.
    if (TextLength(system.script.buffers.send) > kFieldSize) return CommandError(system);
  } else if (CursorByte(system) == ',' && NextByte(system) != 0) {
    // A source field can be chosen for a string memory; a literal is used from its start.
    if (!ReadOptionalValue(system, &from)) return CommandError(system);
  }
  if (Checking(system)) return FinishCommand(system);
  uint8_t* string = StringOf(system, target);
  const uint8_t* bytes = source.literal ? system.script.buffers.send : StringOf(system, source.memory);
  unsigned field = FieldValue(destination);
  if (field == 10) {
    // Source and target may be the same memory, which memmove allows.
    std::memmove(string, bytes, kStringSize);
  } else if (field == 11 || field == 21) {
    RotateFields(string, field == 11);
  } else {
    // Numbers that are neither a field nor one of the special cases, such as 9 or 15, mean the
    // last field.
    if (field > kFieldCount) field = kFieldCount;
    unsigned source_field = source.literal ? 1 : FieldValue(from);
    if (source_field > kFieldCount) source_field = kFieldCount;
    // Field n starts at byte (n - 1) * 32: copying field 2 to field 3 reads from byte 32 and
    // writes from byte 64, at most 32 bytes.
    CopyToTerminator(bytes + (source_field - 1) * kFieldSize, string + (field - 1) * kFieldSize, 0, kFieldSize);
  }
  FinishCommand(system);
}

}  // namespace peliotre
