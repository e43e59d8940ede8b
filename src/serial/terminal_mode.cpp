#include "serial/terminal_mode.h"

#include "core/system.h"
#include "screen/display.h"

namespace peliotre {

uint8_t ReadKeyCode(System& system) {
  uint16_t key = system.platform.keyboard.ReadKey();
  return static_cast<uint8_t>(key & 0xFF);
}

void HandTypedKey(System& system, uint8_t key) {
  if (system.options.local_echo) DisplayByte(system.screen, key);
}

void SendToCurrentPort(System&, uint8_t) {}

void ProcessReceive(System&, int) {}

}  // namespace peliotre
