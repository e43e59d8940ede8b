#include "serial/terminal_mode.h"

#include "common/key_codes.h"
#include "core/system.h"
#include "screen/display.h"
#include "screen/hex_rows.h"
#include "serial/line_end_maps.h"
#include "serial/recording.h"
#include "serial/timestamps.h"
#include "serial/uart.h"

namespace peliotre {

namespace {

// The input map acts on what is shown only; LfAdd and the map's crlf give
// one LF between them.
void Show(System& system, uint8_t byte) {
  if (system.screen.hex.on) {
    HexRowByte(system.screen, byte);
    return;
  }
  // Without a map only a CR can show as more than itself.
  if (system.options.input_map == 0 && byte != '\r') {
    DisplayByte(system.screen, byte);
    return;
  }
  uint8_t shown[2];
  int count = MapShownByte(system.options.input_map, byte, shown);
  for (int i = 0; i < count; ++i) DisplayByte(system.screen, shown[i]);
  if (byte == '\r' && count == 1 && system.options.lf_add) DisplayByte(system.screen, '\n');
}

}  // namespace

void SendToCurrentPort(System& system, uint8_t byte) {
  uint8_t current = system.options.current_port;
  if (current != 1) SendByte(system, 0, byte);
  if (current != 0) SendByte(system, 1, byte);
}

void HandTypedKey(System& system, uint8_t key) {
  if (system.options.key_send) {
    uint8_t sent[2];
    int count = MapTypedByte(system.options.output_map, key, sent);
    for (int i = 0; i < count; ++i) SendToCurrentPort(system, sent[i]);
    if (key == '\r') StampTypedLine(system);
  }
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
  if (options.repeat_on) {
    SendByte(system, other, byte);
    TapRepeatedByte(system, port, byte);
  }

  StampReceivedByte(system, port);
  RecordReceivedByte(system, port, byte);
  serial.port[port].last_received = byte;
  serial.logging_byte = byte;
  if (hand_offs.log_byte) hand_offs.log_byte(system, port, byte, options.current_port != other);
  if (options.program_running && hand_offs.program_byte) hand_offs.program_byte(system, port, byte);

  if (options.current_port == other) return;
  if (options.program_running && options.receive_display_off) return;
  // The hex view shows every byte, NUL too.
  if (byte != 0 || system.screen.hex.on) Show(system, byte);
}

// Whether a run of the port's bytes may be handled as a whole: nothing is
// done to each byte but showing it (no repeater, log, capture, recording or
// program takes it, no hex view or input map), so the side effects that are
// the same for every byte of a turn happen once.
bool PlainRun(const System& system, int port) {
  const Options& options = system.options;
  const ReceiveHandOffs& hand_offs = system.serial.hand_offs;
  bool logged = hand_offs.log_byte && (!hand_offs.logs || hand_offs.logs(system, port, options.current_port != 1 - port));
  return !options.repeat_on && !options.program_running && !logged && system.log.recording.fd < 0 &&
         !system.screen.hex.on && options.input_map == 0;
}

// The screen's share of a plain run: each stretch between a NUL (not shown)
// and a CR (which LfAdd may follow with an LF) goes on at once.
void ShowPlainRun(System& system, const uint8_t* bytes, size_t n) {
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    if (bytes[i] != 0 && bytes[i] != '\r') continue;
    DisplayBytes(system.screen, bytes + start, i - start);
    if (bytes[i] == '\r') Show(system, '\r');
    start = i + 1;
  }
  DisplayBytes(system.screen, bytes + start, n - start);
}

// A run of one port's bytes with nothing of the other port's among them:
// what HandleReceivedByte does to each byte in turn.
void HandleReceivedRun(System& system, int port, const uint8_t* bytes, size_t n) {
  if (n == 0) return;
  if (!PlainRun(system, port)) {
    for (size_t i = 0; i < n; ++i) HandleReceivedByte(system, port, bytes[i]);
    return;
  }
  SerialPorts& serial = system.serial;
  if (serial.hand_offs.program_restart) serial.hand_offs.program_restart(system, port);
  StampReceivedByte(system, port);  // a record after a quiet, which only the first byte can end
  serial.port[port].last_received = bytes[n - 1];
  serial.logging_byte = bytes[n - 1];
  if (system.options.current_port == 1 - port) return;
  ShowPlainRun(system, bytes, n);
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
  if (taken[0] == 0 || taken[1] == 0) {
    int port = taken[0] != 0 ? 0 : 1;
    HandleReceivedRun(system, port, bytes[port], taken[port]);
    return;
  }
  for (size_t i = 0; i < taken[0] || i < taken[1]; ++i) {
    if (i < taken[0]) HandleReceivedByte(system, 0, bytes[0][i]);
    if (i < taken[1]) HandleReceivedByte(system, 1, bytes[1][i]);
  }
}

uint8_t LastReceivedByte(const System& system, int port) { return system.serial.port[port & 1].last_received; }

}  // namespace peliotre
