// The option commands: small questions that set a terminal option, stop the
// program, cut the line, choose a port or confirm the exit.
#include "common/key_codes.h"
#include "common/timers.h"
#include "core/commands/settings_dialog.h"
#include "core/menu_commands.h"
#include "core/system.h"
#include "screen/display.h"
#include "screen/hex_rows.h"
#include "screen/snapshot.h"
#include "screen/video.h"
#include "script/interpreter.h"
#include "serial/line_settings_text.h"
#include "serial/uart.h"
#include "ui/choice_dialog.h"

namespace peliotre {
namespace {


// A yes/no question for a flag: "1" sets it, "2" clears it, ESC keeps it.
void AskFlag(System& system, const char* title, bool& flag) {
  uint8_t answer = TwoChoiceQuestion(system, title, LabelPair::kYesNo);
  RestoreScreen(system.screen);
  if (answer == '1') flag = true;
  if (answer == '2') flag = false;
}

void SetStatusBit(System& system, uint16_t bit, bool on) {
  if (on) system.options.status_word.fetch_or(bit);
  else system.options.status_word.fetch_and(static_cast<uint16_t>(~bit));
}

}  // namespace

void CommandLocalEcho(System& system) { AskFlag(system, " Does the local echo back?", system.options.local_echo); }
void CommandKeySend(System& system) { AskFlag(system, " Is the key input transmitted?", system.options.key_send); }
void CommandLfAdd(System& system) { AskFlag(system, " LF added to reception CR?", system.options.lf_add); }

// At once, without a question: the status line says "hex" while it is on.
void CommandHexView(System& system) { SetHexRows(system.screen, !system.screen.hex.on); }

void CommandFlowSetting(System& system) {
  uint8_t answer = TwoChoiceQuestion(system, " flow setting", LabelPair::kPortRepeat);
  RestoreScreen(system.screen);
  if (answer == '1') {
    uint8_t port = TwoChoiceQuestion(system, " Port", LabelPair::kCom1Com2);
    RestoreScreen(system.screen);
    if (port == key::kEscape) return;
    system.options.current_port = port == '1' ? 0 : 1;
    SetStatusBit(system, status_bit::kPortCom2, port == '2');
  } else if (answer == '2') {
    uint8_t repeat = TwoChoiceQuestion(system, " Repeat setting", LabelPair::kYesNo);
    RestoreScreen(system.screen);
    if (repeat == key::kEscape) return;
    system.options.repeat_on = repeat == '1';
    SetStatusBit(system, status_bit::kRepeatOn, repeat == '1');
  }
}

void CommandLineCut(System& system) {
  uint8_t answer = TwoChoiceQuestion(system, " RS-232C line cut?", LabelPair::kYesNo);
  RestoreScreen(system.screen);
  if (answer != '1') return;
  // The cut always acts on COM1, whichever port is current.
  ShowNoticeBox(system, " RS-232C line is cut", "\x1b[32mRS-232C line cut");
  LineCut(system, 0);
  RestoreScreen(system.screen);
}

bool CommandExitQuestion(System& system) {
  uint8_t answer = TwoChoiceQuestion(system, " PELIOTRE end?", LabelPair::kYesNo);
  RestoreScreen(system.screen);
  return answer == '1';
}

void CommandLineSettings(System& system) {
  uint8_t answer = TwoChoiceQuestion(system, " Port", LabelPair::kCom1Com2);
  RestoreScreen(system.screen);
  if (answer != '1' && answer != '2') return;
  uint8_t port = answer == '1' ? 0 : 1;
  LoadWorkingSettings(system, port);
  system.line_work.dialog_highlight = 1;
  RunSettingsDialog(system);
  StoreWorkingSettings(system, port);
}

}  // namespace peliotre
