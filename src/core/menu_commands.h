#pragma once
// The operator commands: the functions reached from the command letters
// after CommandPrefix (and from the main menu and function keys), one file
// per family in core/commands/ (docs/command-letters.md maps each letter to
// its file). The editors' and the shell's letters (K, O, N) are those
// subsystems' own entry points. Each owns the screen until it returns; while
// it waits for keys it keeps the background step going.

namespace peliotre {

struct System;

void CommandTextUpload(System& system);        // A, F5
void CommandLogFile(System& system);           // B, F4
void CommandStartProgram(System& system);      // C, F2
void CommandEndProgram(System& system);        // D
void CommandLineCut(System& system);           // E
void CommandLineSettings(System& system);      // F, F3
void CommandLfAdd(System& system);             // H
void CommandKeySend(System& system);           // I
void CommandLocalEcho(System& system);         // J
void CommandBinaryDownload(System& system);    // L, F6
void CommandBinaryUpload(System& system);      // M, F7
void CommandHelp(System& system);              // S, Alt+H
void CommandFlowSetting(System& system);       // T
void CommandHistory(System& system);           // U: the rows scrolled off the terminal window
void CommandHexView(System& system);           // V: received bytes as hex rows, on or off
void CommandExternalSend(System& system);      // W: a file sent by --send-cmd (sz -vv) on COM1
void CommandExternalReceive(System& system);   // X: files received by --receive-cmd (rz -vv) on COM1
// Z: " PELIOTRE end?"; true when the operator confirmed the exit with "1".
bool CommandExitQuestion(System& system);
// The main menu, drawn unless MenuShown says it is on screen: the chosen
// letter (upper case), ESC, or 0 when nothing was chosen.
unsigned char ShowMainMenu(System& system);

}  // namespace peliotre
