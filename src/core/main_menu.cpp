// The main menu: the operator's index of every function, in two columns.
#include "common/key_codes.h"
#include "core/menu_commands.h"
#include "core/system.h"
#include "screen/snapshot.h"
#include "screen/video.h"
#include "ui/choice_dialog.h"
#include "ui/modal_wait.h"

namespace peliotre {
namespace {

constexpr uint8_t kBlankPosition = 22;

constexpr char kEntries[22][21] = {
    "End of PELIOTRE  = Z", "12 Line editor   = K", "Text uploading   = A", "Binary download  = L",
    "Log file making  = B", "Binary uploading = M", "Start of program = C", "DOS              = N",
    "End of program   = D", "Line editor      = O", "line is cut      = E", "                 = P",
    "RS-232C Setting  = F", "                 = Q", "                 = G", "                 = R",
    "CR+LF            = H", "Help             = S", "Key input send   = I", "flow setting     = T",
    "local echoback   = J", "                    ",
};

bool InLeftColumn(uint8_t position) { return position % 2 == 1; }

// Screen row (from 1) of a position: entry pair k stands on row k + 1.
uint8_t RowOf(uint8_t position) { return static_cast<uint8_t>((position + 1) / 2 + 1); }

void PaintEntry(System& system, uint8_t position, uint8_t colour) {
  SetColourCode(system.screen, colour, 1);
  int row = RowOf(position) - 1;
  int left = InLeftColumn(position) ? 1 : 41;
  FillRect(system.screen, row, row, left, left + 37, 1, system.screen.state.current_attribute);
}

void DrawMenu(System& system) {
  SaveScreen(system.screen);
  HideCursor(system.screen);
  DrawBox(system, 1, 1, 13, 80, "  PELIOTRE Ver.E3.32b  main menu", colour_code::kCyanReverse);
  SetColourCode(system.screen, colour_code::kCyanReverse, 1);  // the divider between the columns
  FillRect(system.screen, 1, 11, 39, 40, 1, system.screen.state.current_attribute);
  for (uint8_t position = 1; position <= kBlankPosition; ++position)
    WriteAt(system, RowOf(position), InLeftColumn(position) ? 2 : 42, colour_code::kWhite, kEntries[position - 1]);
}

// The position a cursor key moves to; the blank entry is never reached.
uint8_t MovedPosition(uint8_t position, uint8_t key) {
  switch (key) {
    case key::kRight:
    case key::kLeft:  // both switch between the two entries of a row
      return InLeftColumn(position) ? static_cast<uint8_t>(position + 1) : static_cast<uint8_t>(position - 1);
    case key::kUp:
      if (position <= 2) return static_cast<uint8_t>(position + 19);
      return static_cast<uint8_t>(position - 2);
    case key::kDown:
      if (position >= 20) return static_cast<uint8_t>(position - 19);
      return static_cast<uint8_t>(position + 2);
    default:
      return position;
  }
}

uint8_t FoldToUpper(uint8_t key) { return (key >= 'a' && key <= 'z') ? static_cast<uint8_t>(key - 32) : key; }

}  // namespace

unsigned char ShowMainMenu(System& system) {
  uint8_t& position = system.options.main_menu_position;
  if (!system.options.menu_shown) DrawMenu(system);  // already on screen: not drawn again
  while (true) {
    PaintEntry(system, position, colour_code::kYellowReverse);
    uint8_t key = WaitForKeyCode(system);
    if (key == key::kUp || key == key::kDown || key == key::kLeft || key == key::kRight) {
      uint8_t moved = MovedPosition(position, key);
      if (moved == kBlankPosition) {
        DialogBeep(system);
        continue;
      }
      PaintEntry(system, position, colour_code::kWhite);
      position = moved;
      continue;
    }
    if (key == key::kEnter) return position;
    if (key == key::kEscape) return key::kEscape;
    key = FoldToUpper(key);
    if (key == 'Z' || (key >= 'A' && key <= 'T')) return key;
    DialogBeep(system);  // U to Y, other keys, and a function key's first code
  }
}

}  // namespace peliotre
