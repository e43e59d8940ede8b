#pragma once
// The command handlers of each family, as the CommandTable names them.

namespace peliotre {

struct System;

// Control flow.
void HandleGoto(System& system);
void HandleLabel(System& system);
void HandleEnd(System& system);
void HandleGosub(System& system);
void HandleReturn(System& system);
void HandleRun(System& system);
void HandleMjmp(System& system);
void HandleSwitch(System& system);
void HandleSwgoto(System& system);
void HandleSwini(System& system);
void HandleIntset(System& system);
void HandleIntend(System& system);
void HandleIntret(System& system);

// Line commands; a keyword ending in B shares the handler and acts on port 2.
void HandleSend(System& system);
void HandleSendwm(System& system);
void HandleSendm(System& system);
void HandleWait(System& system);
void HandleWaitw(System& system);   // WAITW and WWAITW
void HandleIfw(System& system);     // IFW and WIFW
void HandleIfinrs(System& system);
void HandleInrst(System& system);
void HandleSetinwm(System& system);
void HandleSetincr(System& system);
void HandleRsset(System& system);
void HandleRssti(System& system);
void HandleDiscnt(System& system);
void HandleSendbrk(System& system);
void HandleComchg(System& system);
void HandleRepeat(System& system);
// INRSON/OFF, KEYRSON/OFF, ADDLFON/OFF, LECBKON/OFF.
void HandleTerminalOption(System& system);
// Accepted and without effect: SADDLFON, SADDLFOFF, BLSET, BLSEND, RSINWM.
void HandleNoEffect(System& system);

// MEM, WMEM and TIMEM lines: declarations that do nothing when executed.
void HandleDeclaration(System& system);

}  // namespace peliotre
