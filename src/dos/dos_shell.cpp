// The DOS shell: the command interpreter as a child program, and the " DOS"
// list from which it is started.
#include "dos/dos_shell.h"

#include <cstring>
#include <string>

#include "common/key_codes.h"
#include "common/timers.h"
#include "core/system.h"
#include "screen/display.h"
#include "screen/snapshot.h"
#include "screen/video.h"
#include "serial/uart.h"
#include "ui/choice_dialog.h"
#include "ui/key_reader.h"
#include "ui/line_input_field.h"
#include "ui/modal_wait.h"

namespace peliotre {
namespace {

void HandTerminal(System& system, TerminalHandOver step) {
  if (system.hand_terminal) system.hand_terminal(system, step);
}

// The ports come back as start-up left them: installed with empty rings and
// flow state, transmit allowed, the stored settings applied.
void ReinstallPorts(System& system) {
  for (int port = 0; port < 2; ++port) {
    InstallPort(system, port);
    ApplySettings(system, port, system.serial.port[port].stored);
  }
}

void WaitForOneKey(System& system) {
  WaitForKeyCode(system);
  DropOwedKey(system);  // the letter of a function key is not a command
}

void ClearLastRow(System& system) {
  FillRect(system.screen, 24, 24, 0, 79, 0, ' ');
  FillRect(system.screen, 24, 24, 0, 79, kFillAttribute, 0x07);
}

void ShowErrorDigit(System& system, int error) {
  DisplayByte(system.screen, static_cast<uint8_t>('0' + error));
}

}  // namespace

uint8_t RunCommandInterpreter(System& system, const char* command_line, uint8_t mode) {
  Screen& screen = system.screen;
  bool cursor_was_hidden = screen.state.cursor_hidden != 0;
  ClearWindow(screen);
  ShowCursor(screen);
  if (mode & run_mode::kReleasePorts) UninstallPorts(system);
  std::string tail;
  if (command_line[0] != 0) tail = std::string("/C ") + command_line;
  if (system.present) system.present(system, true);
  HandTerminal(system, TerminalHandOver::kToChild);
  int result = system.platform.child.Run(system.startup.interpreter_path, tail);
  bool started = result >= 0;
  if (started) system.dos.child_return_code = static_cast<uint16_t>(result);
  if (mode & run_mode::kReleasePorts) ReinstallPorts(system);
  if (!started) {
    HandTerminal(system, TerminalHandOver::kBack);
    ShowErrorDigit(system, -result);
  }
  if (mode & run_mode::kKeyWait) {
    if (started) HandTerminal(system, TerminalHandOver::kKeyWait);
    PutString(screen, kKeyWaitPrompt);
    WaitForOneKey(system);
    ClearLastRow(system);
  } else if (!started) {
    // The digit would vanish with the restored screen at once.
    if (system.present) system.present(system, true);
    TickPause(system.platform.clock);
  }
  if (started) HandTerminal(system, TerminalHandOver::kBack);
  RestoreScreen(screen);
  if (cursor_was_hidden) HideCursor(screen);
  else ShowCursor(screen);
  return started ? 0 : static_cast<uint8_t>(-result);
}

namespace {

// Entry 1 is the interactive shell; entries 2 to 5 the start-up command lines.
const char* EntryText(System& system, uint8_t entry) {
  return entry == 1 ? "" : system.startup.dos_menu[entry - 2];
}

void RunEntry(System& system, uint8_t entry) {
  const char* line = EntryText(system, entry);
  size_t length = std::strlen(line);
  if (length == 0 || length + 3 >= kDosTailLimit) {
    RunCommandInterpreter(system, "", run_mode::kKeepPorts);
    return;
  }
  RunCommandInterpreter(system, line, run_mode::kKeyWait);
}

bool StartsEditing(uint8_t key) {
  return key >= 0x20 || key == key::kBackspace || key == key::kLeft || key == key::kHome;
}

// Edits the entry in place from its first key; the key that ended the field.
uint8_t EditEntry(System& system, const ChoiceDialog& dialog, uint8_t first_key) {
  uint8_t entry = dialog.highlight;
  SetColourCode(system.screen, colour_code::kWhite, 1);
  SetCursor(system.screen, dialog.top + entry - 1, dialog.left);
  return EditEntryInPlace(system, reinterpret_cast<uint8_t*>(system.startup.dos_menu[entry - 2]), kDosEntrySize,
                          first_key, 0xE1, 0xE5, true);
}

uint8_t Wrapped(uint8_t entry, int step) {
  int next = entry + step;
  if (next < 1) return kDosEntryCount;
  if (next > static_cast<int>(kDosEntryCount)) return 1;
  return static_cast<uint8_t>(next);
}

}  // namespace

void CommandDos(System& system) {
  char items[kDosEntryCount][kDosEntrySize] = {"MS-DOS"};
  ChoiceDialog dialog;
  dialog.top = 1;
  dialog.left = 1;
  dialog.bottom = 7;
  dialog.right = 42;
  dialog.title = " DOS";
  dialog.frame_colour = colour_code::kCyanReverse;
  dialog.body_colour = colour_code::kWhite;
  dialog.items = items[0];
  dialog.item_distance = kDosEntrySize;
  dialog.item_count = kDosEntryCount;
  dialog.first_selectable = 1;
  dialog.last_selectable = kDosEntryCount;
  dialog.highlight = 1;
  SaveScreen(system.screen);
  while (true) {
    for (unsigned i = 1; i < kDosEntryCount; ++i) {
      std::memcpy(items[i], system.startup.dos_menu[i - 1], kDosEntrySize);
      items[i][kDosEntrySize - 1] = 0;
    }
    uint8_t key = RunChoiceDialog(system, dialog);
    if (dialog.chosen_by_enter) return RunEntry(system, dialog.highlight);
    if (key == key::kEscape) return RestoreScreen(system.screen);
    // A function key is no text: the list stays.
    if (dialog.highlight == 1 || dialog.by_function_key || !StartsEditing(key)) {
      dialog.redraw_only = true;
      continue;
    }
    uint8_t ending = EditEntry(system, dialog, key);
    if (ending == key::kEscape) return RestoreScreen(system.screen);
    if (ending == key::kEnter) return RunEntry(system, dialog.highlight);
    if (ending == key::kCommandPrefix) {
      // A function key ends the edit, the text kept; its letter is no
      // command here.
      DropOwedKey(system);
      dialog.redraw_only = false;
      continue;
    }
    dialog.highlight = Wrapped(dialog.highlight, ending == key::kUp ? -1 : 1);
    dialog.redraw_only = false;
  }
}

}  // namespace peliotre
