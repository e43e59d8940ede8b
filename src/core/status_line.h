#pragma once
// The status line under the 80x25 screen on a taller host terminal.

namespace peliotre {

// Composes the line for a terminal size - 1 columns wide into text: the
// ports, where keys go, the repeater, a running program, the log and a
// transfer's progress, then the keys that lead on. The keys always show;
// of the rest, what fits shows whole, a transfer first; nothing is cut.
// context is the System.
void ComposeStatusLine(void* context, char* text, int size);

}  // namespace peliotre
