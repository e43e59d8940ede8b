/*
 * Gives each script command, or each group of commands that differ only in port or option, one
 * entry point, all with the same signature. A handler works through the System it gets: it reads
 * its argument at the script cursor and, during a check, finishes before it acts on memories,
 * screen or line. At run time it then acts and ends with FinishCommand, with SkipNext when a test
 * fails or a wait expires, or with CommandError. A waiting handler may return without any of
 * these; it is then called again on the next turn and finds its place through command_phase.
 */
#pragma once
// The command handlers of each family, as the command list (command_list.h)
// names them.

namespace peliotre {

// A forward declaration is enough because the handlers take System by reference; the files that
// define them include core/system.h.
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

// System commands.
void HandleExe(System& system);
void HandleInt(System& system);
void HandleOutpt(System& system);
void HandleInpt(System& system);
void HandlePwset(System& system);
void HandleSrbat(System& system);
void HandleSrbatb(System& system);
void HandleReset(System& system);
void HandleUpld(System& system);
// RICSLBA and RICSLBB: accepted, and nothing to do.
void HandleNoOperation(System& system);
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

// Screen and keyboard commands.
void HandleDisp(System& system);
void HandlePrintwm(System& system);
void HandlePrintm(System& system);
void HandleInputwm(System& system);
void HandleInputm(System& system);
// The plain form tests for a key once and goes on; the form with a time limit stays the current
// command until a key or the time-out.
void HandleIfinkey(System& system);  // also TIMINKEY
void HandleInkeyrst(System& system);
void HandleLocate(System& system);
void HandleCls(System& system);
void HandleColor(System& system);
void HandleWind(System& system);
void HandleWinddsp(System& system);
void HandleHpmenu(System& system);
void HandleBz(System& system);
void HandleStatus(System& system);

// File commands.
void HandleFildnst(System& system);
void HandleFildnend(System& system);
void HandleFildnoff(System& system);
void HandleFildnon(System& system);
void HandleFilwrtwm(System& system);
void HandleBinwrtwm(System& system);
void HandleFilupst(System& system);
void HandleFilupend(System& system);
void HandleFilrdwm(System& system);
void HandleFilsc(System& system);
void HandleMovfp(System& system);
void HandleBinrdwm(System& system);
void HandleFilsclb(System& system);
void HandleFildel(System& system);
void HandleFilren(System& system);
void HandleFilcopy(System& system);
void HandleFindff(System& system);
void HandleFindnf(System& system);
void HandleDskfree(System& system);
void HandleFilta(System& system);
void HandleFiltb(System& system);
void HandleFiltc(System& system);
void HandleFiltd(System& system);
void HandleFilte(System& system);
void HandleFiltf(System& system);
void HandleFiltg(System& system);
void HandleClose(System& system);

// Line commands; a keyword ending in B shares the handler and acts on port 2.
void HandleSend(System& system);
void HandleSendwm(System& system);
// Sends the low byte unless the option says otherwise: 0x1234 goes out as 34, with H as 12, with A
// as 12 then 34.
void HandleSendm(System& system);
// The first call parses the time-out of 0 to 255 seconds, later calls only poll. Expiry is tested
// before the event, so an event noticed on the expiring turn still skips the next command.
void HandleWait(System& system);
void HandleWaitw(System& system);   // WAITW and WWAITW
// Searches the text received so far once, without waiting; an empty pattern counts as not found.
void HandleIfw(System& system);     // IFW and WIFW
void HandleIfinrs(System& system);
void HandleInrst(System& system);
// The letter picks a quarter of the received text: C starts at offset 2 * kStringSize. If the text
// does not reach that far, the memory keeps its old content.
void HandleSetinwm(System& system);
void HandleSetincr(System& system);
void HandleRsset(System& system);
void HandleRssti(System& system);
void HandleDiscnt(System& system);
// The port comes from the argument letter, A or B, not from the command's own entry.
void HandleSendbrk(System& system);
void HandleComchg(System& system);
void HandleRepeat(System& system);
// INRSON/OFF, KEYRSON/OFF, ADDLFON/OFF, LECBKON/OFF.
void HandleTerminalOption(System& system);
// Accepted and without effect: SADDLFON, SADDLFOFF, BLSET, BLSEND, RSINWM.
void HandleNoEffect(System& system);

// MEM, WMEM and TIMEM lines: declarations that do nothing when executed.
void HandleDeclaration(System& system);

// Numeric memories.
void HandleSetm(System& system);
void HandleAddm(System& system);
void HandleSubm(System& system);
void HandleMulm(System& system);
void HandleDivm(System& system);
void HandleIfm(System& system);
void HandleMemand(System& system);
void HandleMemor(System& system);
void HandleMemxor(System& system);
void HandleMemsft(System& system);

// String memories.
void HandleMovwm(System& system);
void HandleAddwm(System& system);
void HandleLenwm(System& system);
void HandleIfwm(System& system);
void HandleTestwm(System& system);
void HandleCnvwn(System& system);
void HandleCnvnw(System& system);
void HandleCnvww(System& system);
void HandleCnvwc(System& system);
void HandleCnvcw(System& system);
void HandleBcnvcw(System& system);
void HandleBcnvwc(System& system);
void HandleWmbin(System& system);
void HandleBinwm(System& system);
void HandleKnjchk(System& system);
void HandleKnjbs(System& system);
void HandleFzcmp(System& system);
void HandleDvwm(System& system);
// Background file transfers.
void HandleBindn(System& system);
void HandleBinup(System& system);
void HandleBincan(System& system);

}  // namespace peliotre
