#pragma once
// The one list of the script commands. The enum command::Code and the
// CommandTable (command_table.h) are both made from it, and every attribute
// of a command that code elsewhere asks about is a column here.
//
// A row's place is the command's code, from 1: the byte that stands for the
// command in the ProgramStore and in every ProgramImage file. Never move or
// remove a row; a new command goes at the end. command_table_test pins each
// code to its keyword.
//
// Columns:
//   keyword  as written in a program, upper case; also the name of its code
//   shape    how the loader stores the argument: ArgumentShape::k<shape>
//   handler  the function that runs and checks it (commands/handlers.h)
//   port     the line it works on: Com1, or Com2 for the B variants of the
//            line commands (and SRBATB)
//   match    how its pattern is found in the received text: Exact, or
//            Wildcard for WIFW and WWAITW (and their B variants)
//   upload   the upload file it works on: A, or B and C for the B and C
//            variants of the upload-file commands
//   ends     what, besides the 0 byte, ends a text of its argument:
//            Zero                nothing else
//            Apostrophe          an apostrophe ends a send string
//            ApostropheNeeded    an apostrophe ends a send string, and must
//            Comma               a comma ends a send string
//            Semicolon           ';' ends a name
//            SemicolonAlways     ';' ends a name or a number
//
// A column that does not apply to a command holds its first value.

#define PELIOTRE_COMMAND_LIST(X) \
  /*   1 */ X(SEND,      Quoted,             HandleSend,           Com1, Exact,    A, Zero)             \
  /*   2 */ X(WAIT,      Quoted,             HandleWait,           Com1, Exact,    A, Zero)             \
  /*   3 */ X(GOTO,      Quoted,             HandleGoto,           Com1, Exact,    A, Zero)             \
  /*   4 */ X(TIME,      Quoted,             HandleTime,           Com1, Exact,    A, Zero)             \
  /*   5 */ X(IFM,       Quoted,             HandleIfm,            Com1, Exact,    A, Zero)             \
  /*   6 */ X(IFW,       Quoted,             HandleIfw,            Com1, Exact,    A, Zero)             \
  /*   7 */ X(LABEL,     Quoted,             HandleLabel,          Com1, Exact,    A, Zero)             \
  /*   8 */ X(DISP,      Quoted,             HandleDisp,           Com1, Exact,    A, Zero)             \
  /*   9 */ X(MEM,       NumericDeclaration, HandleDeclaration,    Com1, Exact,    A, Zero)             \
  /*  10 */ X(END,       Quoted,             HandleEnd,            Com1, Exact,    A, Zero)             \
  /*  11 */ X(SETM,      Quoted,             HandleSetm,           Com1, Exact,    A, Zero)             \
  /*  12 */ X(DISCNT,    None,               HandleDiscnt,         Com1, Exact,    A, Zero)             \
  /*  13 */ X(RSSET,     Quoted,             HandleRsset,          Com1, Exact,    A, Zero)             \
  /*  14 */ X(ADDM,      Quoted,             HandleAddm,           Com1, Exact,    A, Zero)             \
  /*  15 */ X(SUBM,      Quoted,             HandleSubm,           Com1, Exact,    A, Zero)             \
  /*  16 */ X(WMEM,      StringDeclaration,  HandleDeclaration,    Com1, Exact,    A, Zero)             \
  /*  17 */ X(MOVWM,     Quoted,             HandleMovwm,          Com1, Exact,    A, ApostropheNeeded) \
  /*  18 */ X(PRINTWM,   Quoted,             HandlePrintwm,        Com1, Exact,    A, Semicolon)        \
  /*  19 */ X(SETINWM,   Quoted,             HandleSetinwm,        Com1, Exact,    A, Zero)             \
  /*  20 */ X(IFWM,      Quoted,             HandleIfwm,           Com1, Exact,    A, ApostropheNeeded) \
  /*  21 */ X(SENDWM,    Quoted,             HandleSendwm,         Com1, Exact,    A, Zero)             \
  /*  22 */ X(LENWM,     Quoted,             HandleLenwm,          Com1, Exact,    A, Zero)             \
  /*  23 */ X(PRINTM,    Quoted,             HandlePrintm,         Com1, Exact,    A, Semicolon)        \
  /*  24 */ X(INRST,     None,               HandleInrst,          Com1, Exact,    A, Zero)             \
  /*  25 */ X(INPUTWM,   Quoted,             HandleInputwm,        Com1, Exact,    A, Zero)             \
  /*  26 */ X(INPUTM,    Quoted,             HandleInputm,         Com1, Exact,    A, Zero)             \
  /*  27 */ X(BZ,        None,               HandleBz,             Com1, Exact,    A, Zero)             \
  /*  28 */ X(TIMEM,     TimeDeclaration,    HandleDeclaration,    Com1, Exact,    A, Zero)             \
  /*  29 */ X(SETTIME,   Quoted,             HandleSettime,        Com1, Exact,    A, Zero)             \
  /*  30 */ X(DISPTIME,  Quoted,             HandleDisptime,       Com1, Exact,    A, Semicolon)        \
  /*  31 */ X(ADDTIME,   Quoted,             HandleAddtime,        Com1, Exact,    A, Zero)             \
  /*  32 */ X(CMPTIME,   Quoted,             HandleCmptime,        Com1, Exact,    A, Zero)             \
  /*  33 */ X(IFINKEY,   Quoted,             HandleIfinkey,        Com1, Exact,    A, Zero)             \
  /*  34 */ X(INKEYRST,  None,               HandleInkeyrst,       Com1, Exact,    A, Zero)             \
  /*  35 */ X(IFINRS,    None,               HandleIfinrs,         Com1, Exact,    A, Zero)             \
  /*  36 */ X(SUBTIME,   Quoted,             HandleSubtime,        Com1, Exact,    A, Zero)             \
  /*  37 */ X(ADDWM,     Quoted,             HandleAddwm,          Com1, Exact,    A, Zero)             \
  /*  38 */ X(FILTA,     Quoted,             HandleFilta,          Com1, Exact,    A, Zero)             \
  /*  39 */ X(GOSUB,     Quoted,             HandleGosub,          Com1, Exact,    A, Zero)             \
  /*  40 */ X(RETURN,    None,               HandleReturn,         Com1, Exact,    A, Zero)             \
  /*  41 */ X(FILDNST,   Quoted,             HandleFildnst,        Com1, Exact,    A, Zero)             \
  /*  42 */ X(FILDNEND,  None,               HandleFildnend,       Com1, Exact,    A, Zero)             \
  /*  43 */ X(FILWRTWM,  Quoted,             HandleFilwrtwm,       Com1, Exact,    A, Semicolon)        \
  /*  44 */ X(CNVWN,     Quoted,             HandleCnvwn,          Com1, Exact,    A, Zero)             \
  /*  45 */ X(CNVNW,     Quoted,             HandleCnvnw,          Com1, Exact,    A, Zero)             \
  /*  46 */ X(FILTB,     Quoted,             HandleFiltb,          Com1, Exact,    A, Zero)             \
  /*  47 */ X(KEYRSOFF,  None,               HandleTerminalOption, Com1, Exact,    A, Zero)             \
  /*  48 */ X(KEYRSON,   None,               HandleTerminalOption, Com1, Exact,    A, Zero)             \
  /*  49 */ X(RESET,     None,               HandleReset,          Com1, Exact,    A, Semicolon)        \
  /*  50 */ X(UPLD,      Quoted,             HandleUpld,           Com1, Exact,    A, Zero)             \
  /*  51 */ X(RICSLBA,   Quoted,             HandleNoOperation,    Com1, Exact,    A, Zero)             \
  /*  52 */ X(CNVWW,     Quoted,             HandleCnvww,          Com1, Exact,    A, Zero)             \
  /*  53 */ X(MOVFPB,    Quoted,             HandleMovfp,          Com1, Exact,    B, Zero)             \
  /*  54 */ X(FILDNOFF,  None,               HandleFildnoff,       Com1, Exact,    A, Zero)             \
  /*  55 */ X(CLS,       None,               HandleCls,            Com1, Exact,    A, Zero)             \
  /*  56 */ X(FILUPST,   Quoted,             HandleFilupst,        Com1, Exact,    A, Zero)             \
  /*  57 */ X(FILUPEND,  None,               HandleFilupend,       Com1, Exact,    A, Zero)             \
  /*  58 */ X(FILRDWM,   Quoted,             HandleFilrdwm,        Com1, Exact,    A, Zero)             \
  /*  59 */ X(FILSC,     Quoted,             HandleFilsc,          Com1, Exact,    A, Zero)             \
  /*  60 */ X(FILSCLB,   Quoted,             HandleFilsclb,        Com1, Exact,    A, Zero)             \
  /*  61 */ X(RICSLBB,   Quoted,             HandleNoOperation,    Com1, Exact,    A, Zero)             \
  /*  62 */ X(DSKFREE,   Quoted,             HandleDskfree,        Com1, Exact,    A, Zero)             \
  /*  63 */ X(RUN,       Quoted,             HandleRun,            Com1, Exact,    A, Zero)             \
  /*  64 */ X(INRSOFF,   None,               HandleTerminalOption, Com1, Exact,    A, Zero)             \
  /*  65 */ X(INRSON,    None,               HandleTerminalOption, Com1, Exact,    A, Zero)             \
  /*  66 */ X(LOCATE,    Quoted,             HandleLocate,         Com1, Exact,    A, SemicolonAlways)  \
  /*  67 */ X(TIMINKEY,  Quoted,             HandleIfinkey,        Com1, Exact,    A, Zero)             \
  /*  68 */ X(SADDLFON,  None,               HandleNoEffect,       Com1, Exact,    A, Zero)             \
  /*  69 */ X(SADDLFOFF, None,               HandleNoEffect,       Com1, Exact,    A, Zero)             \
  /*  70 */ X(FILTC,     Quoted,             HandleFiltc,          Com1, Exact,    A, ApostropheNeeded) \
  /*  71 */ X(ADDLFON,   None,               HandleTerminalOption, Com1, Exact,    A, Zero)             \
  /*  72 */ X(ADDLFOFF,  None,               HandleTerminalOption, Com1, Exact,    A, Zero)             \
  /*  73 */ X(LECBKON,   None,               HandleTerminalOption, Com1, Exact,    A, Zero)             \
  /*  74 */ X(LECBKOFF,  None,               HandleTerminalOption, Com1, Exact,    A, Zero)             \
  /*  75 */ X(WSTIME,    Quoted,             HandleWstime,         Com1, Exact,    A, Zero)             \
  /*  76 */ X(FILUPSTB,  Quoted,             HandleFilupst,        Com1, Exact,    B, Zero)             \
  /*  77 */ X(FILRDWMB,  Quoted,             HandleFilrdwm,        Com1, Exact,    B, Zero)             \
  /*  78 */ X(FILSCB,    Quoted,             HandleFilsc,          Com1, Exact,    B, Zero)             \
  /*  79 */ X(FILUPENDB, None,               HandleFilupend,       Com1, Exact,    B, Zero)             \
  /*  80 */ X(BINDN,     Quoted,             HandleBindn,          Com1, Exact,    A, Zero)             \
  /*  81 */ X(WIND,      Quoted,             HandleWind,           Com1, Exact,    A, Zero)             \
  /*  82 */ X(RSSTI,     Quoted,             HandleRssti,          Com1, Exact,    A, Zero)             \
  /*  83 */ X(WEEK,      Quoted,             HandleWeek,           Com1, Exact,    A, Zero)             \
  /*  84 */ X(EXE,       Quoted,             HandleExe,            Com1, Exact,    A, Zero)             \
  /*  85 */ X(FILDNON,   None,               HandleFildnon,        Com1, Exact,    A, Zero)             \
  /*  86 */ X(DIVM,      Quoted,             HandleDivm,           Com1, Exact,    A, Zero)             \
  /*  87 */ X(MULM,      Quoted,             HandleMulm,           Com1, Exact,    A, Zero)             \
  /*  88 */ X(WAITW,     Quoted,             HandleWaitw,          Com1, Exact,    A, Zero)             \
  /*  89 */ X(BINUP,     Quoted,             HandleBinup,          Com1, Exact,    A, Zero)             \
  /*  90 */ X(FZCMP,     Quoted,             HandleFzcmp,          Com1, Exact,    A, Zero)             \
  /*  91 */ X(KNJBS,     Quoted,             HandleKnjbs,          Com1, Exact,    A, Zero)             \
  /*  92 */ X(FINDFF,    Quoted,             HandleFindff,         Com1, Exact,    A, Zero)             \
  /*  93 */ X(FINDNF,    Quoted,             HandleFindnf,         Com1, Exact,    A, Zero)             \
  /*  94 */ X(BLSET,     Quoted,             HandleNoEffect,       Com1, Exact,    A, Zero)             \
  /*  95 */ X(HPMENU,    Quoted,             HandleHpmenu,         Com1, Exact,    A, Zero)             \
  /*  96 */ X(WINDDSP,   Quoted,             HandleWinddsp,        Com1, Exact,    A, Zero)             \
  /*  97 */ X(COLOR,     Quoted,             HandleColor,          Com1, Exact,    A, Zero)             \
  /*  98 */ X(KNJCHK,    Quoted,             HandleKnjchk,         Com1, Exact,    A, Zero)             \
  /*  99 */ X(MOVFP,     Quoted,             HandleMovfp,          Com1, Exact,    A, Zero)             \
  /* 100 */ X(BLSEND,    None,               HandleNoEffect,       Com1, Exact,    A, Zero)             \
  /* 101 */ X(FILTD,     Quoted,             HandleFiltd,          Com1, Exact,    A, Zero)             \
  /* 102 */ X(RSINWM,    Quoted,             HandleNoEffect,       Com1, Exact,    A, Zero)             \
  /* 103 */ X(BCNVCW,    Quoted,             HandleBcnvcw,         Com1, Exact,    A, Zero)             \
  /* 104 */ X(BCNVWC,    Quoted,             HandleBcnvwc,         Com1, Exact,    A, Zero)             \
  /* 105 */ X(WIFW,      Quoted,             HandleIfw,            Com1, Wildcard, A, Zero)             \
  /* 106 */ X(WWAITW,    Quoted,             HandleWaitw,          Com1, Wildcard, A, Zero)             \
  /* 107 */ X(FILUPSTC,  Quoted,             HandleFilupst,        Com1, Exact,    C, Zero)             \
  /* 108 */ X(FILRDWMC,  Quoted,             HandleFilrdwm,        Com1, Exact,    C, Zero)             \
  /* 109 */ X(FILSCC,    Quoted,             HandleFilsc,          Com1, Exact,    C, Zero)             \
  /* 110 */ X(FILUPENDC, None,               HandleFilupend,       Com1, Exact,    C, Zero)             \
  /* 111 */ X(MOVFPC,    Quoted,             HandleMovfp,          Com1, Exact,    C, Zero)             \
  /* 112 */ X(FILDEL,    Quoted,             HandleFildel,         Com1, Exact,    A, Zero)             \
  /* 113 */ X(FILREN,    Quoted,             HandleFilren,         Com1, Exact,    A, Zero)             \
  /* 114 */ X(FILCOPY,   Quoted,             HandleFilcopy,        Com1, Exact,    A, Zero)             \
  /* 115 */ X(CLOSE,     None,               HandleClose,          Com1, Exact,    A, Zero)             \
  /* 116 */ X(FILTE,     Quoted,             HandleFilte,          Com1, Exact,    A, ApostropheNeeded) \
  /* 117 */ X(WMBIN,     Quoted,             HandleWmbin,          Com1, Exact,    A, Zero)             \
  /* 118 */ X(BINWM,     Quoted,             HandleBinwm,          Com1, Exact,    A, Zero)             \
  /* 119 */ X(CNVWC,     Quoted,             HandleCnvwc,          Com1, Exact,    A, Zero)             \
  /* 120 */ X(CNVCW,     Quoted,             HandleCnvcw,          Com1, Exact,    A, Zero)             \
  /* 121 */ X(SENDM,     Quoted,             HandleSendm,          Com1, Exact,    A, Zero)             \
  /* 122 */ X(MJMP,      Quoted,             HandleMjmp,           Com1, Exact,    A, Zero)             \
  /* 123 */ X(DVWM,      Quoted,             HandleDvwm,           Com1, Exact,    A, ApostropheNeeded) \
  /* 124 */ X(RSSETB,    Quoted,             HandleRsset,          Com2, Exact,    A, Zero)             \
  /* 125 */ X(DISCNTB,   None,               HandleDiscnt,         Com2, Exact,    A, Zero)             \
  /* 126 */ X(SENDB,     Quoted,             HandleSend,           Com2, Exact,    A, Zero)             \
  /* 127 */ X(SENDWMB,   Quoted,             HandleSendwm,         Com2, Exact,    A, Zero)             \
  /* 128 */ X(WAITB,     Quoted,             HandleWait,           Com2, Exact,    A, Zero)             \
  /* 129 */ X(IFWB,      Quoted,             HandleIfw,            Com2, Exact,    A, Zero)             \
  /* 130 */ X(SETINWMB,  Quoted,             HandleSetinwm,        Com2, Exact,    A, Zero)             \
  /* 131 */ X(INRSTB,    None,               HandleInrst,          Com2, Exact,    A, Zero)             \
  /* 132 */ X(IFINRSB,   None,               HandleIfinrs,         Com2, Exact,    A, Zero)             \
  /* 133 */ X(WAITWB,    Quoted,             HandleWaitw,          Com2, Exact,    A, Zero)             \
  /* 134 */ X(WIFWB,     Quoted,             HandleIfw,            Com2, Wildcard, A, Zero)             \
  /* 135 */ X(WWAITWB,   Quoted,             HandleWaitw,          Com2, Wildcard, A, Zero)             \
  /* 136 */ X(SENDMB,    Quoted,             HandleSendm,          Com2, Exact,    A, Zero)             \
  /* 137 */ X(FILDNSTB,  Quoted,             HandleFildnst,        Com1, Exact,    A, Zero)             \
  /* 138 */ X(FILDNENDB, Quoted,             HandleFildnend,       Com1, Exact,    A, Zero)             \
  /* 139 */ X(FILWRTWMB, Quoted,             HandleFilwrtwm,       Com1, Exact,    A, Semicolon)        \
  /* 140 */ X(RSSTIB,    Quoted,             HandleRssti,          Com2, Exact,    A, Zero)             \
  /* 141 */ X(COMCHG,    Quoted,             HandleComchg,         Com1, Exact,    A, Zero)             \
  /* 142 */ X(REPEAT,    Quoted,             HandleRepeat,         Com1, Exact,    A, Zero)             \
  /* 143 */ X(SRBAT,     Quoted,             HandleSrbat,          Com1, Exact,    A, Comma)            \
  /* 144 */ X(SRBATB,    Quoted,             HandleSrbatb,         Com2, Exact,    A, Comma)            \
  /* 145 */ X(SYSDATE,   Quoted,             HandleSysdate,        Com1, Exact,    A, Zero)             \
  /* 146 */ X(SYSTIME,   Quoted,             HandleSystime,        Com1, Exact,    A, Zero)             \
  /* 147 */ X(STATUS,    Quoted,             HandleStatus,         Com1, Exact,    A, Zero)             \
  /* 148 */ X(SWITCH,    Quoted,             HandleSwitch,         Com1, Exact,    A, Zero)             \
  /* 149 */ X(SWGOTO,    Quoted,             HandleSwgoto,         Com1, Exact,    A, Zero)             \
  /* 150 */ X(INTSET,    Quoted,             HandleIntset,         Com1, Exact,    A, Zero)             \
  /* 151 */ X(INTEND,    Quoted,             HandleIntend,         Com1, Exact,    A, Zero)             \
  /* 152 */ X(INTRET,    None,               HandleIntret,         Com1, Exact,    A, Zero)             \
  /* 153 */ X(PWSET,     Quoted,             HandlePwset,          Com1, Exact,    A, Zero)             \
  /* 154 */ X(OUTPT,     Quoted,             HandleOutpt,          Com1, Exact,    A, Zero)             \
  /* 155 */ X(INPT,      Quoted,             HandleInpt,           Com1, Exact,    A, Zero)             \
  /* 156 */ X(MEMAND,    Quoted,             HandleMemand,         Com1, Exact,    A, Zero)             \
  /* 157 */ X(MEMOR,     Quoted,             HandleMemor,          Com1, Exact,    A, Zero)             \
  /* 158 */ X(MEMSFT,    Quoted,             HandleMemsft,         Com1, Exact,    A, Zero)             \
  /* 159 */ X(BINWRTWM,  Quoted,             HandleBinwrtwm,       Com1, Exact,    A, Zero)             \
  /* 160 */ X(BINRDWM,   Quoted,             HandleBinrdwm,        Com1, Exact,    A, Zero)             \
  /* 161 */ X(MEMXOR,    Quoted,             HandleMemxor,         Com1, Exact,    A, Zero)             \
  /* 162 */ X(BINCAN,    None,               HandleBincan,         Com1, Exact,    A, Zero)             \
  /* 163 */ X(SWINI,     Quoted,             HandleSwini,          Com1, Exact,    A, Zero)             \
  /* 164 */ X(FILTF,     Quoted,             HandleFiltf,          Com1, Exact,    A, Apostrophe)       \
  /* 165 */ X(FILTG,     Quoted,             HandleFiltg,          Com1, Exact,    A, Zero)             \
  /* 166 */ X(TESTWM,    Quoted,             HandleTestwm,         Com1, Exact,    A, Apostrophe)       \
  /* 167 */ X(SETINCR,   Quoted,             HandleSetincr,        Com1, Exact,    A, Zero)             \
  /* 168 */ X(SENDBRK,   Quoted,             HandleSendbrk,        Com1, Exact,    A, Zero)             \
  /* 169 */ X(INT,       Quoted,             HandleInt,            Com1, Exact,    A, Zero)
