#pragma once
// The 12-line editor (" Send character editor"), command K (F9): twelve
// stored lines, each edited in place, sent to the current port with their
// escapes, and saved to ED12.

namespace peliotre {

struct System;

void CommandTwelveLineEditor(System& system);

}  // namespace peliotre
