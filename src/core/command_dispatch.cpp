#include "core/command_dispatch.h"

#include "common/key_codes.h"
#include "common/termination.h"
#include "core/menu_commands.h"
#include "core/system.h"
#include "dos/dos_shell.h"
#include "editors/line_editor.h"
#include "editors/twelve_line_editor.h"
#include "screen/video.h"
#include "ui/key_reader.h"
#include "ui/modal_wait.h"

namespace peliotre {
namespace {

// Menu positions 1..21 in order, as the main menu lists them.
constexpr char kLetterOfPosition[] = " ZKALBMCNDOEPFQGRHSITJ";

// Functions that draw over the terminal remove the menu first.
void RemoveMenuIfShown(System& system) {
  if (!system.options.menu_shown) return;
  system.options.menu_shown = false;
  RestoreScreen(system.screen);
}

// One function per letter; false when the key names no command.
bool RunCommandLetter(System& system, uint8_t letter) {
  switch (letter) {
    case 'A': RemoveMenuIfShown(system); CommandTextUpload(system); return true;
    case 'B': RemoveMenuIfShown(system); CommandLogFile(system); return true;
    case 'C': RemoveMenuIfShown(system); CommandStartProgram(system); return true;
    case 'F': RemoveMenuIfShown(system); CommandLineSettings(system); return true;
    case 'K': RemoveMenuIfShown(system); CommandTwelveLineEditor(system); return true;
    case 'L': RemoveMenuIfShown(system); CommandBinaryDownload(system); return true;
    case 'M': RemoveMenuIfShown(system); CommandBinaryUpload(system); return true;
    case 'N': RemoveMenuIfShown(system); CommandDos(system); return true;
    case 'O': RemoveMenuIfShown(system); CommandLineEditor(system); return true;
    case 'S': RemoveMenuIfShown(system); CommandHelp(system); return true;
    case 'P':  // no function: the screen is saved and put back; PgUp and PgDn are P
    case key::kPageUp:
    case key::kPageDown:
      RemoveMenuIfShown(system);
      SaveScreen(system.screen);
      RestoreScreen(system.screen);
      return true;
    case 'D': RemoveMenuIfShown(system); CommandEndProgram(system); return true;
    case 'E': RemoveMenuIfShown(system); CommandLineCut(system); return true;
    case 'H': RemoveMenuIfShown(system); CommandLfAdd(system); return true;
    case 'I': RemoveMenuIfShown(system); CommandKeySend(system); return true;
    case 'J': RemoveMenuIfShown(system); CommandLocalEcho(system); return true;
    case 'T': RemoveMenuIfShown(system); CommandFlowSetting(system); return true;
    case 'U': RemoveMenuIfShown(system); CommandHistory(system); return true;
    case 'V': RemoveMenuIfShown(system); CommandHexView(system); return true;
    case 'W': RemoveMenuIfShown(system); CommandExternalSend(system); return true;
    case 'X': RemoveMenuIfShown(system); CommandExternalReceive(system); return true;
    case 'G': case 'Q': case 'R': case key::kEscape:  // no function
      RemoveMenuIfShown(system);
      return true;
    case 'Z':
      RemoveMenuIfShown(system);
      if (CommandExitQuestion(system)) system.exit_requested = true;
      return true;
    default:
      return false;
  }
}

uint8_t WaitForAccessKey(System& system, uint8_t* seconds_seen) {
  Clock& clock = system.platform.clock;
  int changes = 0;
  while (true) {
    bool again = BackgroundStep(system);
    if (StopForTermination(system)) return 0;
    uint8_t key = ReadKeyCode(system);
    if (key != 0 || NoMoreKeys(system)) return key;
    uint8_t seconds = clock.TimeOfDay().second;
    if (seconds != *seconds_seen) {
      *seconds_seen = seconds;
      if (++changes == 2) return 0;  // too slow
    }
    // Only a key or the next change of the seconds can end the wait.
    clock.Want(Clock::Due::kNextSecond);
    if (!again) ModalSleep(system);
  }
}

}  // namespace

uint8_t LetterOfMenuPosition(uint8_t position) {
  if (position < 1 || position > 21) return 0;
  return static_cast<uint8_t>(kLetterOfPosition[position]);
}

bool CheckAccessCode(System& system) {
  Beep(system.screen);
  uint8_t seconds_seen = system.platform.clock.TimeOfDay().second;
  bool matches = true;
  for (unsigned i = 0; i < system.options.access_code_length; ++i) {
    uint8_t key = WaitForAccessKey(system, &seconds_seen);
    if (key == 0) return false;
    if (key != system.options.access_code[i]) matches = false;
  }
  return matches;
}

void RunCommandDispatch(System& system) {
  uint8_t key = ReadKeyCode(system);
  if (system.options.access_code_length > 0 && !CheckAccessCode(system)) {
    Beep(system.screen);
    return;
  }
  while (true) {
    uint8_t choice = key;
    if (key == 0) {
      choice = ShowMainMenu(system);
      if (choice == 0) break;  // nothing chosen
      system.options.menu_shown = true;
      if (choice <= 21) choice = LetterOfMenuPosition(choice);
    }
    if (RunCommandLetter(system, choice)) break;
    // Not a command: the next key at once, else from the menu, which is
    // drawn unless it is already on screen (a restore must never put back a
    // screen that was not saved).
    key = ReadKeyCode(system);
  }
}

}  // namespace peliotre
