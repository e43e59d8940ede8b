#pragma once
// The character reader: reads the file open in slot 0 one byte per DOS read,
// shared by the start-up files, the text upload and the file display.
#include <cstdint>

namespace peliotre {

struct System;

struct CharacterReader {
  // Gets each byte read; returns false to end the reading there.
  bool (*on_byte)(System& system, uint8_t byte, void* context) = nullptr;
  void* context = nullptr;
  // Set to 1Bh when ESC ended the reading.
  uint8_t stop_by_escape = 0;
};

// Before each byte the background step runs and the keyboard is polled: any
// key beeps; "S" pauses until the next key (ESC there ends the reading too);
// ESC ends it. A termination request ends it as well (the orderly exit
// runs), and what changed on the screen is drawn at the frame rate. Reading ends at the end of the file or at a byte 1Ah; slot 0
// is closed afterwards. Result 0: ended normally or by ESC; 1: read error.
uint8_t RunCharacterReader(System& system, CharacterReader& reader);

}  // namespace peliotre
