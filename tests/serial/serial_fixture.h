/*
 * Gives serial tests a system whose ports read and write memory. A test feeds bytes to line(),
 * Pump services the port so that they reach the receive ring, and Sent, Received and Row show what
 * went out, came in or was displayed. The constructor attaches the devices and stores both ports'
 * settings before ProgramPorts puts those settings into effect.
 */
#pragma once
// A System on the test platform with in-memory lines on COM1 and COM2.
#include <string>

#include "platform/serial_device.h"
#include "serial/serial_ports.h"
#include "serial/uart.h"
#include "support/test_platform.h"

namespace peliotre::testing {

inline LineSettings SettingsWithFlow(FlowMode flow_mode) {
  LineSettings settings;
  if (flow_mode == FlowMode::kXonXoff) settings.settings |= settings_bit::kXFlow;
  if (flow_mode == FlowMode::kRtsCts) settings.hard_flow = 1;
  return settings;
}

struct SerialFixture {
  explicit SerialFixture(FlowMode flow_mode = FlowMode::kNone) {
    com1 = &AttachMemoryDevice(*sys, 0);
    com2 = &AttachMemoryDevice(*sys, 1);
    sys->serial.port[0].stored = SettingsWithFlow(flow_mode);
    sys->serial.port[1].stored = SettingsWithFlow(flow_mode);
    InstallPorts(*sys);
    ProgramPorts(*sys);
  }
  System& system() { return *sys; }
  MemoryDevice& line(int port) { return port == 0 ? *com1 : *com2; }
  // Runs the handler until the peer's bytes are all taken (or the ring is full).
  void Pump(int port) {
    for (int round = 0; round < 200; ++round) ServicePort(*sys, port);
  }
  std::string Sent(int port) {
    MemoryDevice& l = line(port);
    return std::string(reinterpret_cast<const char*>(l.output), l.output_count);
  }
  std::string Received(int port) {
    std::string bytes;
    // b is wider than a byte, which leaves room for kNoByte beside all 256 byte values.
    for (uint16_t b; (b = GetByte(*sys, port)) != kNoByte;) bytes += static_cast<char>(b);
    return bytes;
  }
  std::string Row(int row) {
    std::string text;
    for (int column = 0; column < kScreenColumns; ++column) {
      text += static_cast<char>(sys->screen.cells.Read(row, column).character);
    }
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  TestSystem sys;
  MemoryDevice* com1 = nullptr;
  MemoryDevice* com2 = nullptr;
};

}  // namespace peliotre::testing
