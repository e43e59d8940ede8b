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

// Time commands.
void HandleTime(System& system);
void HandleSettime(System& system);
void HandleAddtime(System& system);
void HandleCmptime(System& system);
void HandleSubtime(System& system);
void HandleDisptime(System& system);
void HandleWstime(System& system);
void HandleWeek(System& system);
void HandleSysdate(System& system);
void HandleSystime(System& system);

// MEM, WMEM and TIMEM lines: declarations that do nothing when executed.
void HandleDeclaration(System& system);

}  // namespace peliotre
