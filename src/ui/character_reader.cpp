#include "ui/character_reader.h"

#include "common/file_slots.h"
#include "common/key_codes.h"
#include "common/termination.h"
#include "core/system.h"
#include "screen/video.h"
#include "ui/key_reader.h"
#include "ui/modal_wait.h"

namespace peliotre {
namespace {

constexpr uint8_t kEndOfFileMark = 0x1A;

// false when the operator ended the reading.
bool PollReaderKeys(System& system, CharacterReader& reader) {
  uint8_t key = ReadKeyCode(system);
  if (key == 0) return true;
  Beep(system.screen);
  if (key == 'S' || key == 's') key = WaitForKeyCode(system);  // the background step keeps running
  if (key != key::kEscape) return true;
  reader.stop_by_escape = key::kEscape;
  return false;
}

}  // namespace

uint8_t RunCharacterReader(System& system, CharacterReader& reader) {
  reader.stop_by_escape = 0;
  uint8_t result = 0;
  while (true) {
    BackgroundStep(system);
    if (StopForTermination(system)) break;
    // A long file never reaches the main loop's drawing: the reader draws
    // at the frame rate itself.
    if (system.present) system.present(system, false);
    if (!PollReaderKeys(system, reader)) break;
    uint8_t byte = 0;
    if (system.slots.Read(slot::kReader, &byte, 1) != 1) {
      if (system.slots.LastReadFailed()) result = 1;
      break;
    }
    if (byte == kEndOfFileMark) break;
    if (reader.on_byte && !reader.on_byte(system, byte, reader.context)) break;
  }
  system.slots.Close(slot::kReader);
  return result;
}

}  // namespace peliotre
