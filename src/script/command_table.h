#pragma once
// The script commands: their codes and the CommandTable of keyword,
// argument shape, handler and attributes, both made from the one list in
// command_list.h. This one table drives the loader, the check pass, the
// checker tool and the dispatch.
#include <cstdint>

#include "script/command_list.h"

namespace peliotre {

struct System;

namespace command {
// A CommandCode is the 1-based place of the command in the list.
enum Code : uint8_t {
  kNoCommand = 0,  // entry 0 of the table; no command is current
#define PELIOTRE_COMMAND_CODE(keyword, ...) keyword,
  PELIOTRE_COMMAND_LIST(PELIOTRE_COMMAND_CODE)
#undef PELIOTRE_COMMAND_CODE
};
}  // namespace command
using CommandCode = command::Code;

#define PELIOTRE_COMMAND_COUNT_ONE(...) +1
inline constexpr unsigned kCommandCodeCount = 0 PELIOTRE_COMMAND_LIST(PELIOTRE_COMMAND_COUNT_ONE);
#undef PELIOTRE_COMMAND_COUNT_ONE

enum class ArgumentShape : uint8_t {
  kQuoted,               // "text" after the keyword, stored with a 0 byte
  kNone,                 // the code byte alone; the rest of the line is ignored
  kNumericDeclaration,   // MEM: a declaration number, then the quoted name
  kStringDeclaration,    // WMEM
  kTimeDeclaration,      // TIMEM
};

// The port a command works on, as the index of the line's state.
enum PortIndex : uint8_t { kCom1 = 0, kCom2 = 1 };

// How a pattern is found: character for character; with the wildcards ? % &
// $ and the \ escape; with the wildcards and ending at the text's end.
enum class MatchMode : uint8_t { kExact, kWildcard, kWildcardToEnd };

// The upload file of the upload-file commands.
enum class UploadFile : uint8_t { kA, kB, kC };

// What ends a text of the argument besides the 0 byte (command_list.h says
// what each means).
enum class TextEnd : uint8_t { kZero, kApostrophe, kApostropheNeeded, kComma, kSemicolon, kSemicolonAlways };

// A handler reads its argument through the ArgumentCursor and ends with
// FinishCommand, SkipNext, a jump, CommandError, or by returning with
// CurrentCommand unchanged to be called again next turn. With the check
// flag set it validates its argument and has no other effect.
using CommandHandler = void (*)(System&);

struct CommandEntry {
  char keyword[10];  // upper case, 0-padded
  ArgumentShape shape;
  CommandHandler handler;  // nullptr only in the unused entry 0
  PortIndex port;
  MatchMode match;
  UploadFile upload;
  TextEnd ends;
};

// Entry 0 is unused so that the table is indexed by CommandCode; its
// attributes are the first value of each column.
extern const CommandEntry kCommandTable[kCommandCodeCount + 1];

inline bool ValidCommandCode(unsigned code) { return code >= 1 && code <= kCommandCodeCount; }
// The entry of a code; entry 0 for a code that names no command.
inline const CommandEntry& CommandOf(unsigned code) { return kCommandTable[ValidCommandCode(code) ? code : 0]; }
// The code of an upper-case keyword, 0 when it names no command.
uint8_t FindCommandCode(const uint8_t* keyword);
inline const char* KeywordOf(unsigned code) { return CommandOf(code).keyword; }

}  // namespace peliotre
