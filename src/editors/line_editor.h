#pragma once
// The one-line editor on the last row of the terminal window: the line is
// edited while received text scrolls above it and goes out one character
// per main-loop turn as typed keys do.
#include <cstdint>

namespace peliotre {

struct System;

inline constexpr unsigned kEditorLineSize = 80;

// How the line was sent off.
enum class LineEnding : uint8_t { kEnter = 0, kDown = 1, kUp = 2 };

struct OneLineEditor {
  uint8_t line[kEditorLineSize] = {};  // EditorLine, kept while the editor is closed
  uint16_t remembered_position = 0;
  uint8_t remembered_column = 0;
  uint8_t sending = 0;  // 0 idle, 1 sending the text (the final CR ends it)
  uint16_t send_index = 0;
  LineEnding ending = LineEnding::kEnter;
  // The terminal's cursor and attribute, kept while the input line is drawn.
  uint8_t terminal_row = 0;
  uint8_t terminal_column = 0;
  uint8_t terminal_attribute = 0;
  bool terminal_cursor_hidden = false;
};

// Command O (F8): opens the editor, or closes it when it is open.
void CommandLineEditor(System& system);
void OpenLineEditor(System& system);
void CloseLineEditor(System& system);

// While the editor sends a line: sends its next character and returns true
// (the turn then serves neither keyboard nor receive rings).
bool LineEditorSendStep(System& system);
// A key typed while the editor is open (LineEditorOpen).
void LineEditorKey(System& system, uint8_t key);

// The byte that a backslash and the letter stand for in the text to send;
// false when the letter names no escape (the backslash goes out alone).
// The 12-line editor also knows r (CR) and l (LF).
bool SendEscapeByte(uint8_t letter, bool twelve_line, uint8_t* byte);

}  // namespace peliotre
