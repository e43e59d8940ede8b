#pragma once
// The one-line editor on the last row of the terminal window: the line is
// edited while received text scrolls above it and goes out one character
// per main-loop turn as typed keys do.
#include <cstdint>

#include "editors/line_editor_state.h"

namespace peliotre {

struct System;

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
