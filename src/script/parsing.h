#pragma once
// Reading a command's ArgumentText: send strings, numbers, names, memory
// references and patterns. Each operation works at the ArgumentCursor and
// leaves it where it says. Results: 0 done, 1 failed.
#include <cstdint>

#include "script/command_table.h"
#include "script/script.h"

namespace peliotre {

struct System;

// The argument byte at a position; 0 outside the store.
uint8_t ArgumentByte(const System& system, unsigned position);
// A name byte of 20h or less marks a reference that was already resolved.
inline bool IsResolvedMark(uint8_t byte) { return byte != 0 && byte <= 0x20; }

// The line that the JumpReference at the argument position of a line leads
// to; false when it would leave the program's lines.
bool JumpReferenceTarget(const ProgramStore& program, unsigned argument, unsigned line, unsigned* target);

enum class NumberMode : uint8_t { kNormal, kEscape, kQuiet };

// The number at the cursor into NumberValue and NumberTerminator; the cursor
// ends after it (after a consumed '_'). On failure NumberValue is 0,
// ErrorFlag 1 and, unless quiet, "figure is improper" is shown.
uint8_t ParseNumber(System& system, NumberMode mode);
// The quiet form on a given text (keyboard input); nothing is shown.
uint8_t ParseNumberText(System& system, const uint8_t* text, uint16_t* value);
// Five digit characters to 0..65535; a value above refused with the
// overflow flag. Four hexadecimal digit characters to 0..65535.
uint8_t ConvertDecimalField(System& system, const uint8_t* field, bool quiet, uint16_t* value);
uint8_t ConvertHexField(System& system, const uint8_t* field, bool quiet, uint16_t* value);

// The send string after the cursor (the code byte or an opening apostrophe)
// into the SendBuffer, with #n_ byte escapes, ended as the current command's
// TextEnd says; the cursor stays on the character that ended it.
uint8_t ParseSendString(System& system);
// The bytes of the SendBuffer, up to its 0 byte, to the paced send of the
// current command's port (COM2 for SENDB, SENDWMB and SRBATB). Nothing is
// echoed.
void SendBytes(System& system);

// A name from the cursor into the TokenBuffer, up to a comma or the 0 byte
// (and ';' for the commands whose TextEnd allows it); at least 3 characters.
// The cursor stays on the terminator. No message.
uint8_t ReadName(System& system, uint8_t* terminator);

// The name declared by the LABEL, MEM, WMEM or TIMEM line whose code byte is
// at the position: its argument (after the DeclarationNumber of a memory) up
// to the first comma or 0 byte, at most limit characters, into name with a 0
// byte after it. Returns the characters copied.
unsigned CopyDeclaredName(const System& system, unsigned at, uint8_t* name, unsigned limit);

struct Declaration {
  uint16_t line = 0;             // line index of the declaration
  uint16_t number_position = 0;  // its DeclarationNumber byte (memories)
};
// The declaration of the kind (LABEL, MEM, WMEM, TIMEM) named in the
// TokenBuffer. Not found: the name is shown in red and ErrorFlag is 1.
uint8_t LookupDeclaration(System& system, CommandCode kind, Declaration* found);

struct MemoryOperands {
  uint8_t first = 0;   // memory index 0..191
  uint8_t second = 0;  // memory index, when not immediate
  uint16_t immediate = 0;
  bool second_immediate = false;
  uint8_t second_terminator = 0;
};
// name,name or name,#number, resolving the names in place.
uint8_t ReadMemoryOperands(System& system, MemoryOperands* operands);

struct ValueOperand {
  uint16_t value = 0;
  bool is_memory = false;
  uint8_t memory = 0;  // index 0..191
};
// '#' number or a numeric memory, after the character at the cursor; the
// cursor stays on the terminator.
uint8_t ReadValueOperand(System& system, ValueOperand* operand);
// A string memory after the character at the cursor (normally '$'); index
// 0..127 in *memory.
uint8_t ReadStringRef(System& system, uint8_t* memory);
// A numeric memory named at the cursor, looked up on every execution and
// never rewritten: index 0..191 in *memory, the cursor on its terminator.
// A name that would read as a resolved reference is refused.
uint8_t ReadNamedNumericMemory(System& system, uint8_t* memory, uint8_t* terminator);

// Finds the 0-terminated pattern in the 0-terminated text from the start
// index on, within the first 1,024 text characters; *after (when given) is
// the text index just after the match.
bool MatchPattern(const uint8_t* pattern, const uint8_t* text, unsigned start, MatchMode mode,
                  unsigned* after = nullptr);

// The keyword of the current command with "mistake is found in the
// command"; ErrorFlag 1.
void CommandError(System& system);

}  // namespace peliotre
