/*
 * Draws coloured boxes with a title and runs a highlight bar over a list of item strings, with the
 * two-choice question built on top. RunChoiceDialog draws the box once, repaints the bar before
 * each key and returns the key or position that ended the loop; AnswerOf then turns an Enter into
 * a digit, so callers compare one kind of value. The dialog record carries both settings and
 * results, and its highlight survives from one run to the next. Box coordinates count from 1 and
 * are lowered by one for the screen calls.
 */
#include "ui/choice_dialog.h"

#include "common/key_codes.h"
#include "common/timers.h"
#include "core/system.h"
#include "screen/display.h"
#include "screen/snapshot.h"
#include "screen/video.h"
#include "ui/key_reader.h"
#include "ui/modal_wait.h"

namespace peliotre {
namespace {


// Indexed by the value of LabelPair, so the rows must stay in the order of its enumerators. Each
// label is 11 characters, which with the closing zero fills its 12 bytes.
constexpr char kLabels[3][2][12] = {
    {"Yes = 1    ", "No  = 2    "},
    {"Port   = 1 ", "Repeat = 2 "},
    {"COM1 = 1   ", "COM2 = 2   "},
};

// Gets the attribute by setting the colour and reading it back, so the current attribute is
// changed as a side effect.
uint8_t Attribute(System& system, uint8_t colour) {
  SetColourCode(system.screen, colour, 1);
  return system.screen.state.current_attribute;
}

// An item string, at most width characters of it, written cell by cell: a
// file name in the list is shown as it is, never obeyed as control codes.
void WriteItem(System& system, uint8_t row, uint8_t column, const char* item, unsigned width = 80) {
  SetCursor(system.screen, row - 1, column - 1);
  for (unsigned n = 0; n < width && item[n] != 0 && item[n] != '\r'; ++n)  // the status string ends in CR LF
    PutCharAdvance(system.screen, static_cast<uint8_t>(item[n]));
}

// With top 1, position 1 lies on row 2, or on row 3 when row 2 is left free for first_line.
uint8_t ItemRow(const ChoiceDialog& dialog, uint8_t position) {
  return static_cast<uint8_t>(dialog.top + position + (dialog.items_on_second_row ? 1 : 0));
}

void DrawDialog(System& system, const ChoiceDialog& dialog) {
  // The cursor comes back only if it was visible before, so a caller that hid it finds it still
  // hidden.
  bool was_hidden = system.screen.state.cursor_hidden != 0;
  HideCursor(system.screen);
  DrawBox(system, dialog.top, dialog.left, dialog.bottom, dialog.right, dialog.title, dialog.frame_colour);
  SetColourCode(system.screen, dialog.body_colour, 1);
  if (dialog.first_line) WriteItem(system, static_cast<uint8_t>(dialog.top + 1), dialog.left + 1, dialog.first_line);
  for (uint8_t i = 0; i < dialog.item_count; ++i)
    WriteItem(system, ItemRow(dialog, static_cast<uint8_t>(i + 1)), static_cast<uint8_t>(dialog.left + 1),
              dialog.items + i * dialog.item_distance, dialog.item_width);
  if (!was_hidden) ShowCursor(system.screen);
}

// Changes attributes only; the item texts stay as drawn. The inside of the box is first set back
// to white, which removes the old bar without remembering where it was. A box of rows 1 to 4 and
// columns 1 to 40 has its inside at zero-based rows 1 to 2 and columns 1 to 38.
void PaintHighlight(System& system, ChoiceDialog& dialog) {
  uint8_t top = dialog.top, bottom = static_cast<uint8_t>(dialog.bottom - 2);
  uint8_t left = dialog.left, right = static_cast<uint8_t>(dialog.right - 2);
  uint8_t saved = system.screen.state.current_attribute;
  FillRect(system.screen, top, bottom, left, right, 1, Attribute(system, colour_code::kWhite));
  // A highlight outside the items marks no row and leaves chosen as it was; otherwise chosen
  // follows the bar, whichever key ends the dialog.
  if (dialog.highlight >= 1 && dialog.highlight <= dialog.item_count) {
    uint8_t row = static_cast<uint8_t>(ItemRow(dialog, dialog.highlight) - 1);
    FillRect(system.screen, row, row, left, right, 1, Attribute(system, colour_code::kYellowReverse));
    dialog.chosen = dialog.highlight;
  }
  system.screen.state.current_attribute = saved;
}

}  // namespace

void DialogBeep(System& system) { Beep(system.screen); }

void DrawBox(System& system, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, const char* title,
             uint8_t frame_colour) {
  Screen& screen = system.screen;
  uint8_t t = static_cast<uint8_t>(top - 1), b = static_cast<uint8_t>(bottom - 1);
  uint8_t l = static_cast<uint8_t>(left - 1), r = static_cast<uint8_t>(right - 1);
  FillRect(screen, t, b, l, r, 0, ' ');
  FillRect(screen, t, b, l, r, 1, Attribute(system, colour_code::kWhite));
  // Looked up after the white fill, so that the frame colour is the current one when the title is
  // written over the top edge.
  uint8_t frame = Attribute(system, frame_colour);
  FillRect(screen, t, t, l, r, 1, frame);
  FillRect(screen, b, b, l, r, 1, frame);
  FillRect(screen, t, b, l, l, 1, frame);
  FillRect(screen, t, b, r, r, 1, frame);
  SetCursor(screen, t, l);
  PutString(screen, title);
}

void WriteAt(System& system, uint8_t row, uint8_t column, uint8_t colour, const char* text) {
  SetColourCode(system.screen, colour, 1);
  SetCursor(system.screen, static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1));
  PutString(system.screen, text);
}

void PutStringKeepingColour(System& system, const char* text) {
  uint8_t colour = system.screen.state.current_attribute;
  PutString(system.screen, text);
  system.screen.state.current_attribute = colour;
}

void ShowMessageAndPause(System& system, const char* text) {
  PutStringKeepingColour(system, text);
  TickPause(system);
}

uint8_t RunChoiceDialog(System& system, ChoiceDialog& dialog) {
  if (!dialog.redraw_only) DrawDialog(system, dialog);
  // A caller may run the same record again, so the results of the previous run are cleared first.
  dialog.chosen_by_enter = false;
  dialog.by_function_key = false;
  while (true) {
    PaintHighlight(system, dialog);
    uint8_t key = WaitForKeyCode(system);
    if (key == key::kUp) {
      // At an edge the bar wraps round, unless edge_report is set: then the highlight stays put
      // and the caller gets the edge code, which lets it scroll its own list.
      if (dialog.highlight > dialog.first_selectable) {
        --dialog.highlight;
      } else if (dialog.edge_report) {
        return dialog.key = kEdgeAbove;
      } else {
        dialog.highlight = dialog.last_selectable;
      }
      continue;
    }
    if (key == key::kDown) {
      if (dialog.highlight < dialog.last_selectable) {
        ++dialog.highlight;
      } else if (dialog.edge_report) {
        return dialog.key = kEdgeBelow;
      } else {
        dialog.highlight = dialog.first_selectable;
      }
      continue;
    }
    if (key == key::kCommandPrefix) {
      // The prefix announces a second code, fetched here without waiting. Zero means there was
      // none, and the prefix itself becomes the answer.
      uint8_t code = ReadKeyCode(system);
      if (code == key::kPageDown) {
        dialog.highlight = dialog.last_selectable;
        continue;
      }
      if (code == key::kPageUp) {
        dialog.highlight = dialog.first_selectable;
        continue;
      }
      // Tells the letter of a function key from the same letter typed: F2 and a typed "C" both
      // return "C".
      dialog.by_function_key = code != 0;
      return dialog.key = (code == 0 ? key::kCommandPrefix : code);
    }
    if (key == key::kEnter) {
      dialog.chosen_by_enter = true;
      dialog.chosen = dialog.highlight;
      dialog.key = key::kEnter;
      // Enter returns the position as a number, not as a key: 2, where typing the digit returns
      // "2".
      return dialog.chosen;
    }
    return dialog.key = key;
  }
}

uint8_t AnswerOf(const ChoiceDialog& dialog, uint8_t result) {
  if (dialog.chosen_by_enter) return static_cast<uint8_t>('0' + dialog.chosen);
  return result;
}

uint8_t TwoChoiceQuestion(System& system, const char* title, const char* first, const char* second,
                          const QuestionBox& box) {
  // The zeroed cells keep each label terminated after the cut at 11 characters, and lie 12 bytes
  // apart as item_distance needs.
  char labels[2][12] = {};
  for (unsigned i = 0; i < 11 && first[i]; ++i) labels[0][i] = first[i];
  for (unsigned i = 0; i < 11 && second[i]; ++i) labels[1][i] = second[i];
  ChoiceDialog dialog;
  dialog.top = box.top;
  dialog.left = box.left;
  dialog.bottom = box.bottom;
  dialog.right = box.right;
  dialog.title = title;
  dialog.frame_colour = box.frame_colour;
  dialog.items = labels[0];
  dialog.item_distance = sizeof labels[0];
  dialog.item_count = 2;
  dialog.first_selectable = 1;
  dialog.last_selectable = 2;
  dialog.highlight = 1;
  // Saved once, before the first drawing; restoring is left to the caller.
  if (box.save_screen) SaveScreen(system.screen);
  while (true) {
    // The record is passed by reference, so AnswerOf sees the results of the run made in its
    // second argument.
    uint8_t answer = AnswerOf(dialog, RunChoiceDialog(system, dialog));
    if (answer == '1' || answer == '2' || answer == key::kEscape) return answer;
    DialogBeep(system);
    // After a refused key the box is still on the screen, so only the bar is painted again.
    dialog.redraw_only = true;
  }
}

uint8_t TwoChoiceQuestion(System& system, const char* title, LabelPair labels, const QuestionBox& box) {
  const auto& pair = kLabels[static_cast<int>(labels)];
  return TwoChoiceQuestion(system, title, pair[0], pair[1], box);
}

uint8_t AskHighSpeedSend(System& system) {
  uint8_t answer = TwoChoiceQuestion(system, " highspeed send selected?", LabelPair::kYesNo);
  RestoreScreen(system.screen);
  return answer;
}

// A message in a window over the top rows; the screen is restored by the caller.
void ShowNoticeBox(System& system, const char* title, const char* text) {
  SaveScreen(system.screen);
  DrawBox(system, 1, 1, 3, 60, title, colour_code::kYellowReverse);
  SetColourCode(system.screen, colour_code::kWhite, 1);
  SetCursor(system.screen, 1, 1);
  PutString(system.screen, text);
}


}  // namespace peliotre
