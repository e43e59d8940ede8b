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

// MEM, WMEM and TIMEM lines: declarations that do nothing when executed.
void HandleDeclaration(System& system);

// Background file transfers.
void HandleBindn(System& system);
void HandleBinup(System& system);
void HandleBincan(System& system);

}  // namespace peliotre
