// Received bytes in the hex view: NUL and controls are shown as pairs, the
// log hand-off still gets every byte as it came.
#include <gtest/gtest.h>

#include <string>

#include "screen/hex_rows.h"
#include "serial/terminal_mode.h"
#include "serial_fixture.h"

namespace peliotre::testing {
namespace {

std::string* g_logged = nullptr;
void RecordLog(System&, int, uint8_t byte, bool) {
  if (g_logged) *g_logged += static_cast<char>(byte);
}

TEST(HexView, ShowsEveryByteAndLogsThemRaw) {
  SerialFixture f;
  System& system = f.system();
  std::string logged;
  g_logged = &logged;
  system.serial.hand_offs.log_byte = RecordLog;
  system.serial.hand_offs.logs = nullptr;  // takes every byte
  SetHexRows(system.screen, true);
  const std::string bytes("a\0\x1b[2J\r\n", 8);
  f.line(0).Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  f.Pump(0);
  while (ProcessReceive(system, 0)) {
  }
  g_logged = nullptr;
  EXPECT_EQ(f.Row(0), "61 00 1B 5B 32 4A 0D 0A" + std::string(27, ' ') + "a..[2J..");
  EXPECT_EQ(logged, bytes);
}

}  // namespace
}  // namespace peliotre::testing
