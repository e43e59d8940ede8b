#pragma once
// Running text through the escape-sequence interpreter.
#include <cstdint>

namespace peliotre {

struct Screen;

void DisplayByte(Screen& screen, uint8_t byte);
// A NUL-terminated string, byte by byte through DisplayByte.
void PutString(Screen& screen, const char* text);

}  // namespace peliotre
