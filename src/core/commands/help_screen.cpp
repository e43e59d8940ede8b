// The help screen: function keys, the command interpreter, the port state
// and StatusWord.
#include <cstdio>

#include "common/key_codes.h"
#include "core/menu_commands.h"
#include "core/system.h"
#include "platform/port_names.h"
#include "screen/display.h"
#include "screen/snapshot.h"
#include "screen/video.h"
#include "serial/uart.h"
#include "transfer/transfer_common.h"
#include "ui/choice_dialog.h"
#include "ui/key_reader.h"
#include "ui/modal_wait.h"

namespace peliotre {
namespace {

constexpr const char* kFunctionKeys[] = {
    "[f 1] = Main menu",       "[f 2] = Start of program",      "[f 3] = RS-232C Setting",
    "[f 4] = Log file making", "[f 5] = Textfile uploading",    "[f 6] = Binaryfile doenloading",
    "[f 7] = Binary uploading", "[f 8] = Line editor",          "[f 9] = 12 Line editor",
    "[f10] = DOS",
};

void ShowStatusWord(System& system) {
  uint16_t status = system.options.status_word.load();
  char digits[17];
  for (int bit = 0; bit < 16; ++bit) digits[bit] = (status & (0x8000 >> bit)) ? '1' : '0';
  digits[16] = '\0';
  PutString(system.screen, digits);
}

// Beside the port lines, what each port is: "COM1 = rfc2217 lab:2001".
void ShowPortKinds(System& system, uint8_t row) {
  constexpr uint8_t kColumn = 30;
  constexpr size_t kRoom = 78 - kColumn;
  for (int port = 0; port < 2; ++port) {
    const char* path = system.serial.port[port].device_path;
    char described[sizeof system.serial.port[port].device_path + 8];
    DescribePort(path[0] ? path : "none", described, sizeof described);
    char line[kRoom + 1];
    std::snprintf(line, sizeof line, "%s = %.*s", port == 0 ? "COM1" : "COM2", static_cast<int>(kRoom - 7), described);
    WriteAt(system, static_cast<uint8_t>(row + port), kColumn, colour_code::kYellow, line);
  }
}

// Returns where the status word stands, for its redraw while a transfer runs.
CursorPosition DrawHelp(System& system) {
  SaveScreen(system.screen);
  DrawBox(system, 1, 1, 24, 80, " Enter = END", colour_code::kCyanReverse);
  uint8_t row = 2;
  for (const char* line : kFunctionKeys) WriteAt(system, row++, 2, colour_code::kYellow, line);
  row = static_cast<uint8_t>(row + 1);
  WriteAt(system, row, 2, colour_code::kYellow, system.startup.interpreter_path);
  row = static_cast<uint8_t>(row + 2);
  // "\f" moves one column right: the following lines start in column 2.
  WriteAt(system, row, 2, colour_code::kYellow, system.options.current_port == 1 ? "COM2" : "COM1");
  PutString(system.screen, "= main\r\n\f");
  for (int port = 0; port < 2; ++port) {
    if (!PortStopped(system, port)) continue;
    PutString(system.screen, port == 0 ? "COM1" : "COM2");
    PutString(system.screen, "= X\r\n\f");
  }
  CursorPosition status_at = GetCursor(system.screen);
  ShowStatusWord(system);
  ShowPortKinds(system, static_cast<uint8_t>(row));
  if (system.transfer.Runs()) DrawTransferStatus(system);
  return status_at;
}

// What the progress panel shows that changes as the transfer goes, and the
// second it was drawn in: the panel is drawn again when any of it changed,
// so at least once a second while it is up.
struct PanelMoment {
  bool runs = false;
  uint16_t status = 0;
  uint16_t blocks = 0;
  uint8_t retries = 0;
  uint8_t duplicates = 0;
  uint32_t bytes = 0;
  uint8_t second = 0;
  bool operator==(const PanelMoment&) const = default;
};

PanelMoment PanelNow(System& system) {
  const TransferState& t = system.transfer;
  return PanelMoment{t.Runs(),    system.options.status_word.load(), t.blocks, t.retries, t.duplicates,
                     t.byte_count, system.platform.clock.TimeOfDay().second};
}

void RedrawProgress(System& system, CursorPosition status_at) {
  SetColourCode(system.screen, colour_code::kYellow, 1);
  DrawTransferStatus(system);
  // The transfer's bits change as it goes and when it ends.
  SetCursor(system.screen, status_at.row, status_at.column);
  ShowStatusWord(system);
}

}  // namespace

void CommandHelp(System& system) {
  CursorPosition status_at = DrawHelp(system);
  PanelMoment drawn = PanelNow(system);
  // The panel is drawn once more after the transfer ended, so its last
  // state stays readable.
  bool panel_shown = drawn.runs;
  while (true) {
    bool again = BackgroundStep(system);
    uint8_t key = ReadKeyCode(system);
    if (key == key::kEnter || NoMoreKeys(system)) break;
    if (key == key::kEscape && system.transfer.Runs()) {
      RequestTransferCancel(system);
      BackgroundStep(system);
    }
    PanelMoment now = PanelNow(system);
    if ((now.runs || panel_shown) && !(now == drawn)) {
      RedrawProgress(system, status_at);
      drawn = now;
      panel_shown = now.runs;
    }
    // A running transfer wakes the sleep at least once a second; without
    // one only a key can change what is shown.
    if (key == 0 && !again) ModalSleep(system);
  }
  RestoreScreen(system.screen);
}

}  // namespace peliotre
