// The 12-line editor (" Send character editor"): twelve stored lines, each
// edited in place, sent to the current port with their escapes, and saved
// to ED12.
#include <cerrno>
#include <cstring>

#include "editors/twelve_line_editor.h"
#include "common/key_codes.h"
#include "common/timers.h"
#include "core/system.h"
#include "editors/line_editor.h"
#include "screen/snapshot.h"
#include "screen/video.h"
#include "serial/line_notice.h"
#include "serial/terminal_mode.h"
#include "ui/choice_dialog.h"
#include "ui/key_reader.h"
#include "ui/line_input_field.h"
#include "ui/modal_wait.h"

namespace peliotre {
namespace {

constexpr uint8_t kFrameColour = colour_code::kBlueReverse;
constexpr uint8_t kBodyColour = colour_code::kWhite;
constexpr uint8_t kEditColour = 54;
constexpr LogicalAttribute kHighlighted = 0xC5;
constexpr LogicalAttribute kNormal = 0xE1;
constexpr LogicalAttribute kEditing = 0xA9;
constexpr LogicalAttribute kEditHighlight = 0x25;
constexpr uint8_t kLastTextColumn = 58;
constexpr char kSaveFailed[] = "\r\n\x1b[41m Error in operation of file\r\n";

// F6 to F9 arrive as the command prefix and these letters.
constexpr uint8_t kF6 = 'L', kF7 = 'M', kF8 = 'O', kF9 = 'K';

char* Line(System& system, unsigned number) { return system.twelve_lines.lines[number - 1]; }

void DrawList(System& system) {
  Screen& screen = system.screen;
  DrawBox(system, 1, 1, 14, 60, " Send character editor", kFrameColour);
  SetColourCode(screen, kBodyColour, 1);
  for (unsigned number = 1; number <= kTwelveLines; ++number) {
    LogicalAttribute attribute = number == system.twelve_lines.highlighted ? kHighlighted : kNormal;
    FillRect(screen, static_cast<int>(number), static_cast<int>(number), 1, kLastTextColumn, kFillAttribute,
             ToDisplayAttribute(screen, attribute));
    SetCursor(screen, static_cast<int>(number), 1);
    SetLogicalAttribute(screen, attribute);
    // Drawn as stored: the escapes and any control byte are shown, not obeyed.
    const char* text = Line(system, number);
    for (unsigned i = 0; i < kTwelveLineCapacity - 1 && text[i] != 0; ++i)
      PutCharAdvance(screen, static_cast<uint8_t>(text[i]));
  }
}

void Move(System& system, int step) {
  int next = system.twelve_lines.highlighted + step;
  if (next < 1) next = kTwelveLines;
  if (next > kTwelveLines) next = 1;
  system.twelve_lines.highlighted = static_cast<uint8_t>(next);
}

// The line's bytes to the current port with the 12-line escapes; a
// backslash at the end of the line is dropped.
void SendLine(System& system, unsigned number, bool with_cr) {
  const char* text = Line(system, number);
  for (unsigned i = 0; i < kTwelveLineCapacity && text[i] != 0; ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    if (c == '\\') {
      uint8_t next = static_cast<uint8_t>(text[i + 1]);
      if (next == 0) break;
      uint8_t byte = 0;
      if (SendEscapeByte(next, true, &byte)) {
        SendToCurrentPort(system, byte);
        ++i;
        continue;
      }
    }
    SendToCurrentPort(system, c);
  }
  if (with_cr) SendToCurrentPort(system, '\r');
}

bool WriteLines(System& system) {
  for (unsigned number = 1; number <= kTwelveLines; ++number)
    if (system.slots.WriteString(slot::kMenuFile, Line(system, number), 61, true) != 0) return false;
  return true;
}

// The reason of the step that failed, as the system call left it.
int FailedStepError() { return errno != 0 ? errno : EIO; }

// The file is not cut short: its reader stops after twelve lines.
void SaveLines(System& system) {
  FileSlots& slots = system.slots;
  errno = 0;
  bool opened = slots.Open(slot::kMenuFile, "ED12", 1) == 0;
  if (!opened) {
    errno = 0;  // a missing file is no fault: it is created
    opened = slots.Create(slot::kMenuFile, "ED12", 0) == 0;
  }
  int error = opened ? 0 : FailedStepError();
  bool written = opened && WriteLines(system);
  if (opened && !written) error = FailedStepError();
  bool closed = opened && slots.Close(slot::kMenuFile) == 0;
  if (opened && written && !closed) error = FailedStepError();
  if (!opened) slots.Close(slot::kMenuFile);
  if (written && closed) {
    Beep(system.screen);
    Beep(system.screen);
    return;
  }
  SetCursor(system.screen, 14, 0);
  PutStringKeepingColour(system, kSaveFailed);
  ShowFileNotice(system, "save failed", "ED12", std::strerror(error));
  if (system.present) system.present(system, true);  // the pause holds the loop that draws
  TickPause(system.platform.clock);
}

// Edits the highlighted line from its first key; the key that ended it.
uint8_t EditLine(System& system, uint8_t first_key) {
  Screen& screen = system.screen;
  uint8_t number = system.twelve_lines.highlighted;
  FillRect(screen, number, number, 1, kLastTextColumn, kFillAttribute, ToDisplayAttribute(screen, kEditing));
  SetColourCode(screen, kEditColour, 1);
  SetCursor(screen, number, 1);
  return EditEntryInPlace(system, reinterpret_cast<uint8_t*>(Line(system, number)), kTwelveLineCapacity, first_key,
                          kEditing, kEditHighlight, true);
}

bool StartsEditing(uint8_t key) {
  return key >= 0x20 || key == key::kBackspace || key == key::kLeft || key == key::kHome;
}

// A function key inside the editor; one that names nothing here is ignored.
void FunctionKey(System& system, uint8_t letter) {
  uint8_t number = system.twelve_lines.highlighted;
  switch (letter) {
    case kF8: SendLine(system, number, true); return;
    case kF9: SendLine(system, number, false); return;
    case kF7:
      for (unsigned n = 1; n <= kTwelveLines; ++n) SendLine(system, n, true);
      return;
    case kF6: SaveLines(system); return;
    case key::kPageUp: system.twelve_lines.highlighted = 1; return;
    case key::kPageDown: system.twelve_lines.highlighted = kTwelveLines; return;
    default: return;
  }
}

}  // namespace

void CommandTwelveLineEditor(System& system) {
  SaveScreen(system.screen);
  bool was_hidden = system.screen.state.cursor_hidden != 0;
  HideCursor(system.screen);
  while (true) {
    DrawList(system);
    uint8_t key = WaitForKeyCode(system);
    if (key == key::kEscape) break;
    if (key == key::kUp || key == key::kDown) {
      Move(system, key == key::kUp ? -1 : 1);
    } else if (key == key::kEnter) {
      SendLine(system, system.twelve_lines.highlighted, true);
    } else if (key == key::kCommandPrefix) {
      FunctionKey(system, ReadKeyCode(system));
    } else if (StartsEditing(key)) {
      ShowCursor(system.screen);
      uint8_t ending = EditLine(system, key);
      HideCursor(system.screen);
      if (ending == key::kEscape) break;
      if (ending == key::kUp || ending == key::kDown) Move(system, ending == key::kUp ? -1 : 1);
      if (ending == key::kEnter) SendLine(system, system.twelve_lines.highlighted, true);
      // A function key ends the edit, the text kept, and does its work.
      if (ending == key::kCommandPrefix) FunctionKey(system, ReadKeyCode(system));
    }
  }
  RestoreScreen(system.screen);
  if (!was_hidden) ShowCursor(system.screen);
}

}  // namespace peliotre
