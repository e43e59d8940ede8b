/*
 * Turns the keyboard's 16-bit keys into one-byte codes, translating keys without a character
 * through a table. A key worth two codes returns the first and leaves the second in system.keys,
 * where the next read takes it before looking at the keyboard: F2 gives 1Ch, then "C". A caller
 * that does not want the second code must drop it, or it arrives as an ordinary key.
 */
#include "ui/key_reader.h"

#include "common/key_codes.h"
#include "core/system.h"

namespace peliotre {
namespace {

struct KeyTranslation {
  uint8_t scan_code;
  uint8_t first;
  uint8_t owed;  // 0: the key delivers one code
};

constexpr KeyTranslation kKeyTable[] = {
    {scan::kF1, key::kCommandPrefix, 0},
    {scan::kF1 + 1, key::kCommandPrefix, 'C'},  // F2
    {scan::kF1 + 2, key::kCommandPrefix, 'F'},
    {scan::kF1 + 3, key::kCommandPrefix, 'B'},
    {scan::kF1 + 4, key::kCommandPrefix, 'A'},
    {scan::kF1 + 5, key::kCommandPrefix, 'L'},
    {scan::kF1 + 6, key::kCommandPrefix, 'M'},
    {scan::kF1 + 7, key::kCommandPrefix, 'O'},
    {scan::kF1 + 8, key::kCommandPrefix, 'K'},
    {scan::kF10, key::kCommandPrefix, 'N'},
    {scan::kAltH, key::kCommandPrefix, 'S'},
    {scan::kPgUp, key::kCommandPrefix, key::kPageUp},
    {scan::kPgDn, key::kCommandPrefix, key::kPageDown},
    {scan::kUp, key::kUp, 0},
    {scan::kDown, key::kDown, 0},
    {scan::kLeft, key::kLeft, 0},
    {scan::kRight, key::kRight, 0},
    {scan::kHome, key::kHome, 0},
    {scan::kDelete, key::kDeletePrefix, 'D'},
};

}  // namespace

uint8_t ReadKeyCode(System& system) {
  KeyReaderState& reader = system.keys;
  if (reader.owed_key != 0) {
    uint8_t owed = reader.owed_key;
    reader.owed_key = 0;
    return owed;
  }
  Keyboard& keyboard = system.platform.keyboard;
  if (!keyboard.KeyWaiting()) return 0;
  uint16_t key = keyboard.ReadKey();
  if (key == 0) return 0;  // Ctrl+Break
  uint8_t character = static_cast<uint8_t>(key & 0xFF);
  // A low byte of 0 or E0h marks a key without a character, told by the scan code in the high
  // byte.
  if (character != 0 && character != 0xE0) return character;
  uint8_t scan_code = static_cast<uint8_t>(key >> 8);
  for (const KeyTranslation& entry : kKeyTable) {
    if (entry.scan_code != scan_code) continue;
    reader.owed_key = entry.owed;
    return entry.first;
  }
  // Keys missing from the table are passed on as their bare scan code.
  return scan_code;
}

void DropOwedKey(System& system) { system.keys.owed_key = 0; }

// An owed code still counts as a key to come, even when the input has ended.
bool NoMoreKeys(System& system) { return system.keys.owed_key == 0 && system.platform.keyboard.InputEnded(); }

}  // namespace peliotre
