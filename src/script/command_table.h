#pragma once
// The 169 script commands: keyword, argument shape and handler. This one
// table drives the loader, the check pass, the checker tool and the dispatch.
#include <cstdint>

namespace peliotre {

struct System;

namespace command {
// A CommandCode is the 1-based index of the keyword in the table.
enum Code : uint8_t {
  SEND = 1, WAIT, GOTO, TIME, IFM, IFW, LABEL, DISP,
  MEM, END, SETM, DISCNT, RSSET, ADDM, SUBM, WMEM,
  MOVWM, PRINTWM, SETINWM, IFWM, SENDWM, LENWM, PRINTM, INRST,
  INPUTWM, INPUTM, BZ, TIMEM, SETTIME, DISPTIME, ADDTIME, CMPTIME,
  IFINKEY, INKEYRST, IFINRS, SUBTIME, ADDWM, FILTA, GOSUB, RETURN,
  FILDNST, FILDNEND, FILWRTWM, CNVWN, CNVNW, FILTB, KEYRSOFF, KEYRSON,
  RESET, UPLD, RICSLBA, CNVWW, MOVFPB, FILDNOFF, CLS, FILUPST,
  FILUPEND, FILRDWM, FILSC, FILSCLB, RICSLBB, DSKFREE, RUN, INRSOFF,
  INRSON, LOCATE, TIMINKEY, SADDLFON, SADDLFOFF, FILTC, ADDLFON, ADDLFOFF,
  LECBKON, LECBKOFF, WSTIME, FILUPSTB, FILRDWMB, FILSCB, FILUPENDB, BINDN,
  WIND, RSSTI, WEEK, EXE, FILDNON, DIVM, MULM, WAITW,
  BINUP, FZCMP, KNJBS, FINDFF, FINDNF, BLSET, HPMENU, WINDDSP,
  COLOR, KNJCHK, MOVFP, BLSEND, FILTD, RSINWM, BCNVCW, BCNVWC,
  WIFW, WWAITW, FILUPSTC, FILRDWMC, FILSCC, FILUPENDC, MOVFPC, FILDEL,
  FILREN, FILCOPY, CLOSE, FILTE, WMBIN, BINWM, CNVWC, CNVCW,
  SENDM, MJMP, DVWM, RSSETB, DISCNTB, SENDB, SENDWMB, WAITB,
  IFWB, SETINWMB, INRSTB, IFINRSB, WAITWB, WIFWB, WWAITWB, SENDMB,
  FILDNSTB, FILDNENDB, FILWRTWMB, RSSTIB, COMCHG, REPEAT, SRBAT, SRBATB,
  SYSDATE, SYSTIME, STATUS, SWITCH, SWGOTO, INTSET, INTEND, INTRET,
  PWSET, OUTPT, INPT, MEMAND, MEMOR, MEMSFT, BINWRTWM, BINRDWM,
  MEMXOR, BINCAN, SWINI, FILTF, FILTG, TESTWM, SETINCR, SENDBRK,
  INT
};
}  // namespace command
using CommandCode = command::Code;

inline constexpr unsigned kCommandCodeCount = 169;

enum class ArgumentShape : uint8_t {
  kQuoted,               // "text" after the keyword, stored with a 0 byte
  kNone,                 // the code byte alone; the rest of the line is ignored
  kNumericDeclaration,   // MEM: a declaration number, then the quoted name
  kStringDeclaration,    // WMEM
  kTimeDeclaration,      // TIMEM
};

// A handler reads its argument through the ArgumentCursor and ends with
// FinishCommand, SkipNext, a jump, CommandError, or by returning with
// CurrentCommand unchanged to be called again next turn. With the check
// flag set it validates its argument and has no other effect.
using CommandHandler = void (*)(System&);

struct CommandEntry {
  char keyword[10];  // upper case, 0-padded
  ArgumentShape shape;
  CommandHandler handler;  // nullptr only in the unused entry 0
};

// Entry 0 is unused so that the table is indexed by CommandCode.
extern const CommandEntry kCommandTable[kCommandCodeCount + 1];

inline bool ValidCommandCode(unsigned code) { return code >= 1 && code <= kCommandCodeCount; }
// The code of an upper-case keyword, 0 when it names no command.
uint8_t FindCommandCode(const uint8_t* keyword);
inline const char* KeywordOf(unsigned code) { return ValidCommandCode(code) ? kCommandTable[code].keyword : ""; }

}  // namespace peliotre
