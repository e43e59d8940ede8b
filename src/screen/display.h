#pragma once
// Running text through the escape-sequence interpreter: every byte the
// system shows as text (received, echoed, its own messages) goes here.
#include <cstdint>

namespace peliotre {

struct Screen;

void DisplayByte(Screen& screen, uint8_t byte);
// A NUL-terminated string, byte by byte through DisplayByte.
void PutString(Screen& screen, const char* text);

}  // namespace peliotre
