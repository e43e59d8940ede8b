/*
 * Runs a menu loop over one port's working line settings. RunSettingsDialog rebuilds the status
 * text and the menu on each pass, and the Choose functions write their answers straight into the
 * working copy, so the next pass shows the change. Nothing reaches the port until item 6 restarts
 * it and applies the settings; ESC puts back the copy taken at entry. The caller must have loaded
 * the port into line_work first, and stores the working settings afterwards on either way out.
 */
#include "core/commands/settings_dialog.h"

#include "common/key_codes.h"
#include "core/system.h"
#include "screen/snapshot.h"
#include "screen/video.h"
#include "serial/line_settings_text.h"
#include "serial/uart.h"
#include "ui/choice_dialog.h"

namespace peliotre {
namespace {


// The dialog gets a pointer to the first row and steps by the row size, so a row's length, closing
// zero included, must match the array's second dimension.
constexpr char kSettingItems[6][14] = {
    "Baud rate = 1", "X flow    = 2", "Data bit  = 3", "Parity    = 4", "Stop bit  = 5", "Completion= 6",
};
constexpr char kBaudItems[9][10] = {
    "300  = 1 ", "1200 = 2 ", "2400 = 3 ", "4800 = 4 ", "9600 = 5 ",
    "19200= 6 ", "38400= 7 ", "57600= 8 ", "11520= 9 ",
};
constexpr QuestionBox kInside{1, 1, 4, 40, colour_code::kGreenReverse, false};
constexpr QuestionBox kFollowUp{8, 3, 11, 42, colour_code::kCyanReverse, false};

// Sets or clears the whole mask; bits outside it are left to SetSettingsField.
void SetBits(LineSettings& line, uint8_t mask, bool on) { SetSettingsField(line, mask, on ? mask : 0); }

void ChooseBaud(System& system, LineSettings& line) {
  ChoiceDialog dialog;
  dialog.top = 1;
  dialog.left = 1;
  dialog.bottom = 11;
  dialog.right = 40;
  dialog.title = " Setting of the baud rate";
  dialog.frame_colour = colour_code::kMagentaReverse;
  dialog.items = kBaudItems[0];
  dialog.item_distance = sizeof kBaudItems[0];
  dialog.item_count = 9;
  dialog.last_selectable = 9;
  while (true) {
    uint8_t answer = AnswerOf(dialog, RunChoiceDialog(system, dialog));
    if (answer == key::kEscape) return;
    if (answer >= '1' && answer <= '9') {
      // Key 1 gives index 3, but the other keys give digit + 3: key 2 gives 5 and key 9 gives 12,
      // so index 4 cannot be chosen here.
      line.baud_index = answer == '1' ? 3 : static_cast<uint8_t>(answer - '0' + 3);
      line.high_baud = 0;
      return;
    }
    // Any other answer asks again.
    dialog.redraw_only = true;
  }
}

void ChooseXFlow(System& system, LineSettings& line) {
  uint8_t answer = TwoChoiceQuestion(system, " Is X flow control done?", LabelPair::kYesNo, kInside);
  if (answer == '1') SetBits(line, settings_bit::kXFlow, true);
  if (answer != '2') return;
  // The bit is cleared before the second question, so ESC there leaves X flow off and hard_flow as
  // it was.
  SetBits(line, settings_bit::kXFlow, false);
  answer = TwoChoiceQuestion(system, " Is a hard flow control?", LabelPair::kYesNo, kFollowUp);
  if (answer == '1') line.hard_flow = 1;
  if (answer == '2') line.hard_flow = 0;
}

void ChooseDataBits(System& system, LineSettings& line) {
  uint8_t answer = TwoChoiceQuestion(system, " Data bit selection", "8 bit  = 1 ", "7 bit  = 2 ", kInside);
  if (answer == '1') SetSettingsField(line, settings_bit::kDataBits, settings_bit::kEightDataBits);
  if (answer == '2') SetSettingsField(line, settings_bit::kDataBits, settings_bit::kSevenDataBits);
}

void ChooseParity(System& system, LineSettings& line) {
  uint8_t answer = TwoChoiceQuestion(system, " Is the parity selected?", LabelPair::kYesNo, kInside);
  if (answer == '2') SetBits(line, settings_bit::kParity, false);
  if (answer != '1') return;
  // Parity is already on when odd or even is asked; ESC at that question keeps the earlier
  // odd/even bit.
  SetBits(line, settings_bit::kParity, true);
  answer = TwoChoiceQuestion(system, " Setting of parity", "Odd  = 1   ", "even = 2   ", kFollowUp);
  if (answer == '1') SetBits(line, settings_bit::kEvenParity, false);
  if (answer == '2') SetBits(line, settings_bit::kEvenParity, true);
}

void ChooseStopBits(System& system, LineSettings& line) {
  uint8_t answer = TwoChoiceQuestion(system, " Setting of stop bit", "1 bit  = 1 ", "2 bit  = 2 ", kInside);
  if (answer == '1') SetSettingsField(line, settings_bit::kStopBits, settings_bit::kOneStopBit);
  if (answer == '2') SetSettingsField(line, settings_bit::kStopBits, settings_bit::kTwoStopBitsField);
}

}  // namespace

void RunSettingsDialog(System& system) {
  LineSettingsWork& work = system.line_work;
  // Taken once, before the loop, so ESC undoes all changes made in this dialog, not just the last.
  work.saved = work.working.line;
  bool save_screen = true;
  while (true) {
    BuildStatusString(work);
    ChoiceDialog dialog;
    dialog.top = 10;
    dialog.left = 30;
    dialog.bottom = 18;
    dialog.right = 69;
    dialog.title = " RS-232C Setting";
    dialog.frame_colour = colour_code::kBlueReverse;
    dialog.first_line = work.status_string;
    dialog.items = kSettingItems[0];
    dialog.item_distance = sizeof kSettingItems[0];
    dialog.item_count = 6;
    dialog.items_on_second_row = true;
    dialog.last_selectable = 6;
    dialog.highlight = work.dialog_highlight;
    // Saved on the first pass only: after an unrecognised answer the dialog is still on the
    // screen, and a new save would capture it.
    if (save_screen) SaveScreen(system.screen);
    save_screen = false;
    uint8_t answer = AnswerOf(dialog, RunChoiceDialog(system, dialog));
    // Kept in line_work because the dialog object is built anew on each pass.
    work.dialog_highlight = dialog.highlight;
    LineSettings& line = work.working.line;
    switch (answer) {
      case key::kEscape:
        // The caller stores the working settings even after ESC, so they must be the old ones
        // again by then.
        line = work.saved;
        RestoreScreen(system.screen);
        BuildStatusString(work);
        return;
      case '1': ChooseBaud(system, line); break;
      case '2': ChooseXFlow(system, line); break;
      case '3': ChooseDataBits(system, line); break;
      case '4': ChooseParity(system, line); break;
      case '5': ChooseStopBits(system, line); break;
      case '6':
        RestartPort(system, work.working.port);
        ApplySettings(system, work.working.port, line);
        RestoreScreen(system.screen);
        BuildStatusString(work);
        return;
      default: continue;  // shown again over itself
    }
    RestoreScreen(system.screen);
  }
}

}  // namespace peliotre
