/*
 * Exercises the parsers of command arguments without running a program: a test writes a command
 * record into the program text, sets the argument cursor and calls a parser directly. The parsers
 * take the current command and the cursor from the shared script state, and leave results in the
 * shared buffers, the error flag and the messages, so the cursor has to be set again before each
 * parse of a record. Tests of declared names load a small program first and put their record just
 * behind its text. The last test follows the send buffer out through two serial ports.
 */
#include "script/parsing.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/serial_device.h"
#include "script_fixture.h"
#include "serial/uart.h"

namespace peliotre::testing {
namespace {

class ParsingTest : public ScriptTest {
 protected:
  // Puts a command record (code byte and argument) at the start of the
  // store, as the loader would, and points the cursor at its code byte.
  void SetArgument(CommandCode code, const std::string& argument) {
    ProgramStore& program = script().program;
    program.text[0] = code;
    // The extra byte is the terminating 0; without it the rest of a longer argument from an
    // earlier case would be read as part of this one.
    std::memcpy(program.text + 1, argument.c_str(), argument.size() + 1);
    ScriptState& state = script().state;
    state.current_command = code;
    state.argument_cursor = 0;
    state.error_flag = 0;
    messages.clear();
  }
  std::string SendBuffer() { return reinterpret_cast<const char*>(script().buffers.send); }
};

// An escape gives one byte: #13_ is 13 and #H1B_ is 0x1B. It needs its closing '_' and a value
// that fits a byte, so #13 and #256_ both fail. The command decides where the text ends: SEND
// takes quotes and commas as text, SRBAT stops at the comma, and MOVWM must find a closing quote,
// so a quote inside is written #39_ and ab#39_c'rest gives ab'c. At most 255 characters fit.
TEST_F(ParsingTest, SendStrings) {
  struct Case {
    CommandCode code;
    std::string argument;
    uint8_t result;
    std::string bytes;  // the SendBuffer after success
  } cases[] = {
      {command::SEND, "AT#13_#10_", 0, "AT\r\n"},
      {command::SEND, "#H1B_[m", 0, "\x1b[m"},
      {command::SEND, "#H0d_", 0, "\r"},
      {command::SEND, "it's, ok", 0, "it's, ok"},
      {command::SEND, "#13", 1, ""},
      {command::SEND, "#256_", 1, ""},
      {command::SEND, "#H12345_", 1, ""},
      {command::SEND, "#_", 1, ""},
      {command::MOVWM, "abc", 1, ""},
      {command::MOVWM, "ab#39_c'rest", 0, "ab'c"},
      {command::TESTWM, "abc", 0, "abc"},
      {command::SRBAT, "abc,def", 0, "abc"},
      {command::SEND, std::string(255, 'x'), 0, std::string(255, 'x')},
      {command::SEND, std::string(256, 'x'), 1, ""},
  };
  for (const Case& c : cases) {
    // Cut short so that the cases of 255 and 256 characters do not flood a failure report.
    SCOPED_TRACE(c.argument.substr(0, 20));
    SetArgument(c.code, c.argument);
    EXPECT_EQ(ParseSendString(system()), c.result);
    if (c.result == 0) {
      EXPECT_EQ(SendBuffer(), c.bytes);
    }
  }
  // Parsed once more on its own, so that messages holds the text of this failure only.
  SetArgument(command::SEND, "#13");
  ParseSendString(system());
  EXPECT_EQ(messages, "\x1b[41mfigure is improper\r\n");
  EXPECT_EQ(script().state.error_flag, 1);
}

// A decimal number has at most five digits, so 000001 fails although its value is 1; a hexadecimal
// one has H or h and one to four digits. The end of the argument, a comma or '_' may close it. The
// comma is left under the cursor (12,rest moves it 2) while the '_' is taken too (12_rest moves it
// 3).
TEST_F(ParsingTest, Numbers) {
  struct Case {
    std::string text;
    uint8_t result;
    uint16_t value;
    unsigned cursor_after;  // characters the cursor moved
  } cases[] = {
      {"0", 0, 0, 1},          {"60009", 0, 60009, 5}, {"60900", 0, 60900, 5}, {"65459", 0, 65459, 5},
      {"65535", 0, 65535, 5},  {"65536", 1, 0, 0},     {"99999", 1, 0, 0},     {"000001", 1, 0, 0},
      {"00012", 0, 12, 5},     {"H0d", 0, 13, 3},      {"hFFFF", 0, 65535, 5}, {"H12345", 1, 0, 0},
      {"H", 1, 0, 0},          {"", 1, 0, 0},          {"12x", 1, 0, 0},       {"12,rest", 0, 12, 2},
      {"12_rest", 0, 12, 3},   {"12;", 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetArgument(command::SETM, c.text);
    // Index 0 holds the code byte, so 1 is the first character of the argument.
    script().state.argument_cursor = 1;
    EXPECT_EQ(ParseNumber(system(), NumberMode::kNormal), c.result);
    // Checked for failures as well: a refused number leaves 0 here, not the digits read so far.
    EXPECT_EQ(script().buffers.number_value, c.value);
    if (c.result == 0) {
      EXPECT_EQ(script().state.argument_cursor, 1 + c.cursor_after);
    }
    EXPECT_EQ(messages.empty(), c.result == 0);
  }
  // LOCATE alone may end a number with ';'; escape mode needs the '_'.
  SetArgument(command::LOCATE, "12;");
  script().state.argument_cursor = 1;
  EXPECT_EQ(ParseNumber(system(), NumberMode::kNormal), 0);
  SetArgument(command::SEND, "12,");
  script().state.argument_cursor = 1;
  EXPECT_EQ(ParseNumber(system(), NumberMode::kEscape), 1);
  // Quiet mode shows nothing.
  uint16_t value = 1;
  messages.clear();
  // This variant reads from the pointer it is given and returns the value through its last
  // argument, so no record or cursor has to be set up.
  EXPECT_EQ(ParseNumberText(system(), reinterpret_cast<const uint8_t*>("7x"), &value), 1);
  EXPECT_EQ(ParseNumberText(system(), reinterpret_cast<const uint8_t*>("H1f"), &value), 0);
  EXPECT_EQ(value, 0x1F);
  EXPECT_TRUE(messages.empty());
}

TEST_F(ParsingTest, DigitFieldConversions) {
  uint16_t value = 0;
  EXPECT_EQ(ConvertDecimalField(system(), reinterpret_cast<const uint8_t*>("65535"), false, &value), 0);
  EXPECT_FALSE(script().buffers.number_overflow);
  EXPECT_EQ(ConvertDecimalField(system(), reinterpret_cast<const uint8_t*>("70000"), false, &value), 1);
  EXPECT_TRUE(script().buffers.number_overflow);
  // A plain wrap to 16 bits would give 70000 - 65536 = 4464 instead.
  EXPECT_EQ(value, 65535);
  EXPECT_TRUE(messages.empty()) << "an overflow has no message of its own";
  // The space inside the field is a bad digit. Unlike an overflow, that fault shows a message.
  EXPECT_EQ(ConvertDecimalField(system(), reinterpret_cast<const uint8_t*>("1 345"), false, &value), 1);
  EXPECT_EQ(messages, "\x1b[41mdecimal number is improper\n");
  messages.clear();
  EXPECT_EQ(ConvertHexField(system(), reinterpret_cast<const uint8_t*>("00G0"), false, &value), 1);
  EXPECT_EQ(messages, "\x1b[41mhexadecimal number is improper\n");
  EXPECT_EQ(ConvertHexField(system(), reinterpret_cast<const uint8_t*>("A0F1"), true, &value), 0);
  EXPECT_EQ(value, 0xA0F1);
}

// A name needs three characters because it is later overwritten in place by a length byte and a
// two-byte value. A comma ends it; ';' does so for PRINTM but not for SETM.
TEST_F(ParsingTest, Names) {
  uint8_t terminator = 0;
  SetArgument(command::SETM, "AB,CD");
  script().state.argument_cursor = 1;
  EXPECT_EQ(ReadName(system(), &terminator), 1) << "two characters are too few";
  SetArgument(command::SETM, "ABC,CD");
  script().state.argument_cursor = 1;
  EXPECT_EQ(ReadName(system(), &terminator), 0);
  EXPECT_EQ(terminator, ',');
  // The name fills indexes 1 to 3, so the cursor rests on the comma and not behind it.
  EXPECT_EQ(script().state.argument_cursor, 4);
  EXPECT_STREQ(reinterpret_cast<const char*>(script().buffers.token), "ABC");
  SetArgument(command::PRINTM, "ABC;");
  script().state.argument_cursor = 1;
  EXPECT_EQ(ReadName(system(), &terminator), 0);
  EXPECT_EQ(terminator, ';');
  SetArgument(command::SETM, "ABC;");
  script().state.argument_cursor = 1;
  EXPECT_EQ(ReadName(system(), &terminator), 1);
  SetArgument(command::SETM, std::string(300, 'N'));
  script().state.argument_cursor = 1;
  EXPECT_EQ(ReadName(system(), &terminator), 1) << "longer than the TokenBuffer";
}

// The pattern may start anywhere in the text, and aab in aaab needs a second try from index 1
// after the first fails on its third character. An empty pattern fits an empty text only. The
// signs are special in the wildcard modes alone: %% takes 12 but not a1, and a backslash makes the
// ? after it literal, stands for itself before x and is ignored at the end of the pattern.
// kWildcardToEnd also wants the match to reach the end of the text.
TEST_F(ParsingTest, Patterns) {
  struct Case {
    const char* pattern;
    const char* text;
    MatchMode mode;
    bool found;
  } cases[] = {
      {"aab", "aaab", MatchMode::kExact, true},
      {"ab", "xxab", MatchMode::kExact, true},
      {"abc", "abab", MatchMode::kExact, false},
      {"", "", MatchMode::kExact, true},
      {"", "x", MatchMode::kExact, false},
      {"a?", "a?", MatchMode::kExact, true},
      {"a?", "ab", MatchMode::kExact, false},
      {"OK%%", "xOK12", MatchMode::kWildcard, true},
      {"OK%%", "OKa1", MatchMode::kWildcard, false},
      {"\\?", "is it?", MatchMode::kWildcard, true},
      {"\\?", "is it", MatchMode::kWildcard, false},
      {"\\x", "a\\x", MatchMode::kWildcard, true},
      {"ab\\", "xab", MatchMode::kWildcard, true},
      {"&&", "12", MatchMode::kWildcard, false},
      {"&&", "1ab", MatchMode::kWildcard, true},
      {"$$", "zz0F", MatchMode::kWildcard, true},
      {"a?c", "xxabc", MatchMode::kWildcard, true},
      {"abc", "xabc", MatchMode::kWildcardToEnd, true},
      {"abc", "xabcd", MatchMode::kWildcardToEnd, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " in " + c.text);
    EXPECT_EQ(MatchPattern(reinterpret_cast<const uint8_t*>(c.pattern), reinterpret_cast<const uint8_t*>(c.text), 0,
                           c.mode),
              c.found);
  }
  // Only the first 1,024 text characters are searched.
  std::string text(1023, 'x');
  EXPECT_TRUE(MatchPattern(reinterpret_cast<const uint8_t*>("xx"), reinterpret_cast<const uint8_t*>((text + "ab").c_str()), 0,
                           MatchMode::kExact));
  // The a is character 1,024, the last one searched, and the b is 1,025, so the pair is not found.
  EXPECT_FALSE(MatchPattern(reinterpret_cast<const uint8_t*>("ab"),
                            reinterpret_cast<const uint8_t*>((text + "ab").c_str()), 0, MatchMode::kExact));
  unsigned after = 0;
  // Starting at index 1 skips the ab at the front. The match covers indexes 3 and 4, and after
  // receives 5, the index behind it.
  EXPECT_TRUE(MatchPattern(reinterpret_cast<const uint8_t*>("ab"), reinterpret_cast<const uint8_t*>("abxab"), 1,
                           MatchMode::kExact, &after));
  EXPECT_EQ(after, 5u);
}

// Reading a name replaces it in the program text by a reference of the same length. Each loop
// therefore runs twice: round 0 reads the written name, round 1 the bytes that round 0 left, and
// both must give the same memory.
TEST_F(ParsingTest, ResolvedNamesReadTheSameEveryTime) {
  ASSERT_EQ(Load(Program({"MEM \"FIRST\"", "MEM \"SECOND\"", "WMEM \"TEXT\"", "LABEL \"AAA\"", "END \"0\""})), 0);
  // A record after the program's own, as a command of the numeric family
  // would read it.
  ProgramStore& program = script().program;
  const std::string argument = "SECOND,FIRST";
  // The first free byte behind the loaded program, so its own records and declarations stay whole.
  unsigned at = program.text_length;
  program.text[at] = command::SETM;
  std::memcpy(program.text + at + 1, argument.c_str(), argument.size() + 1);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    script().state.argument_cursor = static_cast<uint16_t>(at);
    script().state.current_command = command::SETM;
    MemoryOperands operands;
    ASSERT_EQ(ReadMemoryOperands(system(), &operands), 0);
    // Memories are numbered from 0 in the order of their declarations: FIRST is 0 and SECOND is 1.
    EXPECT_EQ(operands.first, 1);
    EXPECT_EQ(operands.second, 0);
    EXPECT_FALSE(operands.second_immediate);
    // The names are now ResolvedReferences: length, then the place of the
    // declaration's number.
    EXPECT_EQ(program.text[at + 1], 6);
    EXPECT_EQ(program.text[at + 2] | program.text[at + 3] << 8, program.line_table[1] + 1);
    // The reference fits the six bytes of SECOND, at + 1 to at + 6, so the comma stays where it
    // was and parsing can go on from it.
    EXPECT_EQ(program.text[at + 7], ',');
  }
  // The same name read as a value operand and a string reference.
  const std::string value_argument = ",SECOND";
  std::memcpy(program.text + at + 1, value_argument.c_str(), value_argument.size() + 1);
  script().memories.numbers[1] = 77;
  for (int round = 0; round < 2; ++round) {
    // The cursor stands on the character before the operand: the comma here, the code byte for
    // ReadMemoryOperands above.
    script().state.argument_cursor = static_cast<uint16_t>(at + 1);
    ValueOperand operand;
    ASSERT_EQ(ReadValueOperand(system(), &operand), 0);
    EXPECT_EQ(operand.value, 77);
    // A value operand's reference holds 2 for memory 1, not the place of the declaration as the
    // operands above do. The low byte comes first.
    EXPECT_EQ(program.text[at + 3] | program.text[at + 4] << 8, 2);
  }
  const std::string string_argument = "$TEXT";
  std::memcpy(program.text + at + 1, string_argument.c_str(), string_argument.size() + 1);
  for (int round = 0; round < 2; ++round) {
    script().state.argument_cursor = static_cast<uint16_t>(at + 1);
    // Starts at 9 so that the 0 expected below must come from the call.
    uint8_t memory = 9;
    ASSERT_EQ(ReadStringRef(system(), &memory), 0);
    EXPECT_EQ(memory, 0);
  }
}

// Program text may hold bytes that look like a resolved reference. The readers must check the
// length and the value before following them, and return 1 if either is out of range.
TEST_F(ParsingTest, ForgedReferencesAreRangeChecked) {
  ASSERT_EQ(Load(Program({"MEM \"FIRST\"", "LABEL \"AAA\"", "END \"0\""})), 0);
  ProgramStore& program = script().program;
  unsigned at = program.text_length;
  struct Case {
    // Built with an explicit length, since a 00h byte in the literal would otherwise end the
    // string early.
    std::string argument;
  } cases[] = {
      {std::string("\x03\xff\xff,A", 5)},  // outside the store
      {std::string("\x03\x03\x00,A", 5)},  // not the place of a MEM's number
      {std::string("\x01\x02\x00,A", 5)},  // too short to hold its value
  };
  for (const Case& c : cases) {
    std::memcpy(program.text + at, "\x0b", 1);
    std::memcpy(program.text + at + 1, c.argument.c_str(), c.argument.size() + 1);
    script().state.argument_cursor = static_cast<uint16_t>(at);
    script().state.current_command = command::SETM;
    MemoryOperands operands;
    EXPECT_EQ(ReadMemoryOperands(system(), &operands), 1);
  }
  // Length 5, then 00h and 80h with the low byte first make 0x8000, which is string memory 128.
  std::memcpy(program.text + at + 1, "\x05\x00\x80\x00x", 6);
  script().state.argument_cursor = static_cast<uint16_t>(at + 0);
  uint8_t memory = 0;
  EXPECT_EQ(ReadStringRef(system(), &memory), 1) << "string memory 0x8000 / 256 is past 127";
}

TEST_F(ParsingTest, LookupShowsAnUnknownNameInRed) {
  ASSERT_EQ(Load(Program({"MEM \"FIRST,comment\"", "LABEL \"AAA\"", "END \"0\""})), 0) << messages;
  // The lookup takes its name from the token buffer, where ReadName leaves it, and not from an
  // argument.
  std::strcpy(reinterpret_cast<char*>(script().buffers.token), "FIRST");
  Declaration found;
  EXPECT_EQ(LookupDeclaration(system(), command::MEM, &found), 0) << "the comment after a comma is free";
  // Commands count from 0 here, unlike the source lines of a stop, which count from 1.
  EXPECT_EQ(found.line, 0);
  messages.clear();
  std::strcpy(reinterpret_cast<char*>(script().buffers.token), "MISSING");
  EXPECT_EQ(LookupDeclaration(system(), command::MEM, &found), 1);
  EXPECT_EQ(messages, "\r\n\x1b[31mMISSING\r\n\x1b[m");
  EXPECT_EQ(script().state.error_flag, 1);
}

}  // namespace
}  // namespace peliotre::testing

namespace peliotre::testing {
namespace {

// The current command picks the port: SEND goes to index 0 and SENDWMB to index 1. The buffer is
// filled once and sent twice, so sending must leave it unchanged.
TEST(SendBytes, GoToPortOneOrForTheBVariantsPortTwo) {
  TestSystem sys;
  MemoryDevice& com1 = AttachMemoryDevice(*sys, 0);
  MemoryDevice& com2 = AttachMemoryDevice(*sys, 1);
  InstallPorts(*sys);
  ProgramPorts(*sys);
  std::strcpy(reinterpret_cast<char*>(sys->script.buffers.send), "AT\r");
  sys->script.state.current_command = command::SEND;
  SendBytes(*sys);
  sys->script.state.current_command = command::SENDWMB;
  SendBytes(*sys);
  // No main loop runs in this test, so the ports are serviced by hand; 50 rounds leave ample room
  // for three bytes.
  for (int round = 0; round < 50; ++round) {
    ServicePort(*sys, 0);
    ServicePort(*sys, 1);
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(com1.output), com1.output_count), "AT\r");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(com2.output), com2.output_count), "AT\r");
  UninstallPorts(*sys);
}

}  // namespace
}  // namespace peliotre::testing
