#pragma once
// The boxed choice dialog that every menu shares, and the two-choice
// question built on it.
#include <cstdint>

namespace peliotre {

struct System;

inline constexpr uint8_t kEdgeAbove = 0xAE;  // Up at the first position, with edge report
inline constexpr uint8_t kEdgeBelow = 0xAD;  // Down at the last position, with edge report

// Colour codes: tens digit the colour, units 2 for reverse.
namespace colour_code {
inline constexpr uint8_t kBlueReverse = 12;
inline constexpr uint8_t kMagentaReverse = 32;
inline constexpr uint8_t kGreenReverse = 42;
inline constexpr uint8_t kCyan = 50;
inline constexpr uint8_t kCyanReverse = 52;
inline constexpr uint8_t kYellow = 60;
inline constexpr uint8_t kYellowReverse = 62;
inline constexpr uint8_t kWhite = 70;
}  // namespace colour_code

struct ChoiceDialog {
  // Box in screen rows and columns counted from 1.
  uint8_t top = 1, left = 1, bottom = 4, right = 40;
  const char* title = "";
  uint8_t frame_colour = colour_code::kGreenReverse;
  uint8_t body_colour = colour_code::kWhite;
  const char* first_line = nullptr;  // shown on the first body row
  const char* items = nullptr;       // first item string
  uint16_t item_distance = 0;        // bytes from one item string to the next
  uint8_t item_width = 80;           // cells an item may take; a longer one is cut
  uint8_t item_count = 0;
  bool items_on_second_row = false;
  uint8_t highlight = 1;
  uint8_t first_selectable = 1;
  uint8_t last_selectable = 1;
  bool edge_report = false;
  bool redraw_only = false;
  // Results.
  bool chosen_by_enter = false;
  uint8_t chosen = 0;
  uint8_t key = 0;
  bool by_function_key = false;  // key is a function key's letter, not a typed character
};

// Draws the dialog (unless redraw only) and runs its highlight loop. Returns
// the ending key: ESC, 1Ch (F1), a typed key or a function key's letter, the
// edge codes, or after Enter the chosen position (chosen_by_enter set).
uint8_t RunChoiceDialog(System& system, ChoiceDialog& dialog);

// A choice dialog's answer as a key: the digit of a position chosen by Enter.
uint8_t AnswerOf(const ChoiceDialog& dialog, uint8_t result);

enum class LabelPair : uint8_t { kYesNo, kPortRepeat, kCom1Com2 };

struct QuestionBox {
  uint8_t top = 1, left = 1, bottom = 4, right = 40;
  uint8_t frame_colour = colour_code::kGreenReverse;
  bool save_screen = true;  // a question inside another dialog draws over it
};

// Returns "1", "2" or ESC; any other key beeps and the question stays.
uint8_t TwoChoiceQuestion(System& system, const char* title, LabelPair labels, const QuestionBox& box = {});
// As above with a label pair of the caller's (11-character labels).
uint8_t TwoChoiceQuestion(System& system, const char* title, const char* first, const char* second,
                          const QuestionBox& box = {});

// Command A's first question, " highspeed send selected?": "1", "2" or ESC;
// the screen is restored.
uint8_t AskHighSpeedSend(System& system);

// A message in a window over the top rows, drawn over a saved screen that
// the caller restores.
void ShowNoticeBox(System& system, const char* title, const char* text);

// Shared pieces of the dialogs' screens.
void DialogBeep(System& system);
// A box with its frame and title, the area blanked; rows and columns from 1.
void DrawBox(System& system, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, const char* title,
             uint8_t frame_colour);
// Text at a row and column counted from 1 in a colour code; the colour stays.
void WriteAt(System& system, uint8_t row, uint8_t column, uint8_t colour, const char* text);
// A message at the cursor through the escape-sequence interpreter, which
// may carry its own colour: the colour in use before it is kept afterwards.
void PutStringKeepingColour(System& system, const char* text);
// The same, then the 20-tick pause that lets the operator read it.
void ShowMessageAndPause(System& system, const char* text);

}  // namespace peliotre
