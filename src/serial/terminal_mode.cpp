#include "serial/terminal_mode.h"

#include "common/key_codes.h"
#include "core/system.h"
#include "screen/display.h"
#include "serial/uart.h"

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

void Show(System& system, uint8_t byte) {
  DisplayByte(system.screen, byte);
  if (byte == '\r' && system.options.lf_add) DisplayByte(system.screen, '\n');
}

}  // namespace

uint8_t ReadKeyCode(System& system) {
  SerialPorts& serial = system.serial;
  if (serial.owed_key != 0) {
    uint8_t owed = serial.owed_key;
    serial.owed_key = 0;
    return owed;
  }
  Keyboard& keyboard = system.platform.keyboard;
  if (!keyboard.KeyWaiting()) return 0;
  uint16_t key = keyboard.ReadKey();
  if (key == 0) return 0;  // Ctrl+Break
  uint8_t character = static_cast<uint8_t>(key & 0xFF);
  if (character != 0 && character != 0xE0) return character;
  uint8_t scan_code = static_cast<uint8_t>(key >> 8);
  for (const KeyTranslation& entry : kKeyTable) {
    if (entry.scan_code != scan_code) continue;
    serial.owed_key = entry.owed;
    return entry.first;
  }
  return scan_code;
}

void SendToCurrentPort(System& system, uint8_t byte) {
  uint8_t current = system.options.current_port;
  if (current != 1) SendByte(system, 0, byte);
  if (current != 0) SendByte(system, 1, byte);
}

void HandTypedKey(System& system, uint8_t key) {
  if (system.options.key_send) SendToCurrentPort(system, key);
  if (!system.options.local_echo) return;
  DisplayByte(system.screen, key);
  if (key == '\r') DisplayByte(system.screen, '\n');
}

namespace {

// A byte taken from the port's receive ring: repeated, logged, handed to a
// program and shown.
void HandleReceivedByte(System& system, int port, uint8_t byte) {
  const int other = 1 - port;
  Options& options = system.options;
  SerialPorts& serial = system.serial;
  const ReceiveHandOffs& hand_offs = serial.hand_offs;

  if (hand_offs.program_restart) hand_offs.program_restart(system, port);
  if (options.repeat_on) SendByte(system, other, byte);

  serial.port[port].last_received = byte;
  serial.logging_byte = byte;
  if (hand_offs.log_byte) hand_offs.log_byte(system, port, byte, options.current_port != other);
  if (options.program_running && hand_offs.program_byte) hand_offs.program_byte(system, port, byte);

  if (options.current_port == other) return;
  if (options.program_running && options.receive_display_off) return;
  if (byte != 0) Show(system, byte);
}

}  // namespace

bool ProcessReceive(System& system, int port) {
  port &= 1;
  SerialPorts& serial = system.serial;
  uint16_t got = GetByte(system, port);
  if (got == kNoByte) {
    if (system.options.program_running && serial.hand_offs.program_idle) serial.hand_offs.program_idle(system, port);
    return false;
  }
  HandleReceivedByte(system, port, static_cast<uint8_t>(got));
  return true;
}

void ProcessReceiveRun(System& system, int run) {
  const uint8_t select = system.options.receive_select;
  if (run <= 1) {
    if (select != 1) ProcessReceive(system, 0);
    if (select != 2) ProcessReceive(system, 1);
    return;
  }
  // Each port's run is taken from its ring at once, then handled one byte
  // of each port in turn, as that many turns of one byte would.
  constexpr int kMaxRun = 256;
  if (run > kMaxRun) run = kMaxRun;
  uint8_t bytes[2][kMaxRun];
  size_t taken[2] = {0, 0};
  for (int port = 0; port < 2; ++port)
    if (select != port + 1) taken[port] = GetBytes(system, port, bytes[port], static_cast<size_t>(run));
  for (size_t i = 0; i < taken[0] || i < taken[1]; ++i) {
    if (i < taken[0]) HandleReceivedByte(system, 0, bytes[0][i]);
    if (i < taken[1]) HandleReceivedByte(system, 1, bytes[1][i]);
  }
}

uint8_t LastReceivedByte(const System& system, int port) { return system.serial.port[port & 1].last_received; }

}  // namespace peliotre
