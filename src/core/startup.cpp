/*
 * Brings the host session up and takes it down, each in a fixed order. RunStartup paints the
 * screen, loads the start-up program and reads the start-up files into the options before the
 * steps that use them; RunExitSequence stops the transfer, then closes files, then lets go of the
 * ports. The functions that take the command tail read it with the same length limit, so the check
 * and the name agree.
 */
#include "core/startup.h"

#include <cstring>

#include "common/text_ops.h"
#include "core/command_line.h"
#include "core/menu_commands.h"
#include "core/startup_files.h"
#include "core/system.h"
#include "editors/line_editor.h"
#include "screen/display.h"
#include "screen/video.h"
#include "script/interpreter.h"
#include "script/receive_text.h"
#include "serial/line_settings_text.h"
#include "serial/log_capture.h"
#include "serial/uart.h"
#include "transfer/transfer_common.h"

namespace peliotre {
namespace {

constexpr uint8_t kCyan = 50;
constexpr uint8_t kYellowReverse = 62;

// The name of the start-up program: the command tail without blanks with
// ".PRG" appended, or AUTOEXEC.PRG.
void StartupProgramName(const char* tail, char (&name)[kProgramNameSize]) {
  char words[kProgramNameSize];
  // The 5 held back are for ".PRG" and the NUL: 59 - 5 leaves 54 for the words.
  uint8_t result = ReadCommandTail(tail, words, kProgramNameSize - 5, ' ');
  // A tail that is too long (result 2) lands here as well as one that names nothing; only
  // CommandTailFits tells the two apart.
  if (result != 0) {
    std::strcpy(name, "AUTOEXEC.PRG");
    return;
  }
  std::strcpy(name, words);
  std::strcat(name, ".PRG");
}

void ShowBanner(System& system) {
  Screen& screen = system.screen;
  // The whole screen is cleared; from now on the terminal window is rows 0..23.
  SetTextWindow(screen, 0, kScreenRows - 1, 0, kScreenColumns - 1);
  ClearWindow(screen);
  SetTextWindow(screen, 0, kScreenRows - 2, 0, kScreenColumns - 1);
  SetColourCode(screen, kCyan, 1);
  SetCursor(screen, 0, 0);
  PutString(screen, kVersionText);
}

void ShowPacingFactor(System& system) {
  FiveDecimalDigits(system.number_text, system.options.pacing_factor);
  SetCursor(system.screen, 1, 0);
  PutString(system.screen, system.number_text.text);
}

// The digits '1' to '7' become colour codes 10 to 70, so '3' gives 30; a byte outside them counts
// as 7. The cursor is left on row 2, under the banner and the pacing factor.
void SetTerminalColour(System& system) {
  uint8_t colour = system.options.terminal_colour;
  uint8_t number = (colour >= '1' && colour <= '7') ? static_cast<uint8_t>(colour - '0') : 7;
  SetCursor(system.screen, 2, 0);
  SetColourCode(system.screen, static_cast<uint8_t>(number * 10), 1);
}

}  // namespace

bool NamedStartupProgram(const char* tail, char (&name)[kProgramNameSize]) {
  StartupProgramName(tail, name);
  char words[kProgramNameSize];
  return ReadCommandTail(tail, words, kProgramNameSize - 5, ' ') == 0;
}

bool CommandTailFits(const char* tail) {
  char words[kProgramNameSize];
  return ReadCommandTail(tail, words, kProgramNameSize - 5, ' ') != 2;
}

void RunStartup(System& system, const char* command_tail, SettingsTextApplier apply_settings) {
  ResetReceiveTexts(system);
  ShowBanner(system);
  char program[kProgramNameSize];
  StartupProgramName(command_tail, program);
  LoadStartupProgram(system, program);
  // Must precede the pacing factor and the terminal colour below, which show what HPRI's items H
  // and A have set.
  ReadStartupFiles(system, apply_settings);
  ApplyStartLineSpecs(system);
  InstallPorts(system);
  LoadWorkingSettings(system, 0);
  BuildStatusString(system.line_work);
  ShowPacingFactor(system);
  SetTerminalColour(system);
  ProgramPorts(system);
  ShowCursor(system.screen);
  if (system.options.start_in_line_editor) CommandLineEditor(system);  // HPRI item C
}

void RunExitSequence(System& system) {
  StopTransferAtExit(system);  // the peer hears CAN, the transfer's file is closed
  static constexpr int kSlotsClosedAtExit[] = {slot::kLog, slot::kDownloadA, slot::kUploadA, slot::kUploadB,
                                               slot::kUploadC, slot::kDownloadB, slot::kDownloadC,
                                               slot::kDownloadD};
  // The log has to be open still, so this comes before the loop that closes its slot.
  HandUnreadBytesToLog(system);
  for (int slot_number : kSlotsClosedAtExit)
    if (system.slots.IsOpen(slot_number)) system.slots.Close(slot_number);
  Screen& screen = system.screen;
  ClearWindow(screen);
  HideCursor(screen);
  SetColourCode(screen, kYellowReverse, 1);
  PutString(screen, " END  of ");
  PutString(screen, kVersionText);
  PutString(screen, "\r\n\r\n");
  UninstallPorts(system);
  ShowCursor(screen);
}

}  // namespace peliotre
