#pragma once
// The key reader: the keyboard's keys as PELIOTRE's key codes. A function
// key becomes two codes (1Ch and its command letter); the second is owed
// and delivered by the next read.
#include <cstdint>

#include "ui/key_reader_state.h"

namespace peliotre {

struct System;

// The next key code (characters as themselves, 1Ch + command letter for the
// function keys, 1Dh + "D" for Del, the cursor keys as control codes), or 0
// when no key is waiting. A second code owed by the last key comes first.
uint8_t ReadKeyCode(System& system);

// Forgets an owed second code (the letter of a function key that must not
// act as a command).
void DropOwedKey(System& system);

// No key code is waiting or owed, and the keyboard can give no more (stdin
// of a headless run has ended): a wait for a key would never end.
bool NoMoreKeys(System& system);

}  // namespace peliotre
