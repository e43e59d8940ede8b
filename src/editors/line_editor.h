#pragma once
// The one-line editor on the last row of the terminal window, as the main
// loop meets it: sending a finished line, and taking typed keys while open.
#include <cstdint>

namespace peliotre {

struct System;

// While the editor sends a line: sends its next character and returns true
// (the turn then serves neither keyboard nor receive rings).
bool LineEditorSendStep(System& system);
// A key typed while the editor is open (LineEditorOpen).
void LineEditorKey(System& system, uint8_t key);

}  // namespace peliotre
