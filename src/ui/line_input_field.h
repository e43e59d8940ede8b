#pragma once
// The one-line text editor of every prompt: edits single-byte and Shift-JIS
// double-byte text in place on the screen, insert-only, and hands it back.
#include <cstdint>

#include "ui/line_input_state.h"

namespace peliotre {

struct System;

// Runs the field of system.line_input.params; returns the last key: Enter,
// a terminator, the refused key (stop on error), or in modes 2 and 3 the key
// just handled.
uint8_t LineInputField(System& system);

// An entry of a list (the DOS menu, the twelve lines) edited in place from
// the cursor, beginning with the key that started it; ESC, Up, Down or
// Enter ends it, and with function_keys_end a function key's command
// prefix too (its letter is left for the caller to read). Returns that key.
uint8_t EditEntryInPlace(System& system, uint8_t* text, uint16_t field_size, uint8_t first_key,
                         uint8_t normal_attribute, uint8_t highlight_attribute, bool function_keys_end = false);

}  // namespace peliotre
