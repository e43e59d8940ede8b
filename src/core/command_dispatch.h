#pragma once
// The command dispatch after CommandPrefix: access code, main menu, and the
// function of each command letter.
#include <cstdint>

namespace peliotre {

struct System;

void RunCommandDispatch(System& system);
// The letter of a main-menu position (1..21), or 0.
uint8_t LetterOfMenuPosition(uint8_t position);
// The access-code entry after the beep; true when the code was typed in time.
bool CheckAccessCode(System& system);

}  // namespace peliotre
