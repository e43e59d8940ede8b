#include "serial/line_notice.h"

#include <cstdio>

#include "core/system.h"

namespace peliotre {

namespace {

constexpr uint8_t kErrorAttribute = 0x4F;  // white on red
constexpr uint8_t kNoteAttribute = 0x0A;   // bright green

void WriteBottomRow(Screen& screen, const char* text, uint8_t attribute) {
  const int row = kScreenRows - 1;
  int column = 0;
  for (; column < kScreenColumns && text[column]; ++column) {
    screen.cells.Write(row, column, Cell{static_cast<uint8_t>(text[column]), attribute});
  }
  for (; column < kScreenColumns; ++column) screen.cells.Write(row, column, Cell{' ', 0x07});
}

}  // namespace

void ShowLineNotice(System& system, int port, LineNotice notice) {
  const SerialPort& p = system.serial.port[port & 1];
  const char* name = port == 0 ? "COM1" : "COM2";
  char text[kScreenColumns + 1];
  uint8_t attribute = kErrorAttribute;
  switch (notice) {
    case LineNotice::kNone: return;
    case LineNotice::kAbsent:
      std::snprintf(text, sizeof text, " %s absent: %s: %s ", name, p.device_path, p.absent_reason);
      break;
    case LineNotice::kGone:
      std::snprintf(text, sizeof text, " %s: line went away (%s), waiting for it ", name, p.device_path);
      break;
    case LineNotice::kBack:
      std::snprintf(text, sizeof text, " %s: line is back (%s) ", name, p.device_path);
      attribute = kNoteAttribute;
      break;
  }
  WriteBottomRow(system.screen, text, attribute);
}

}  // namespace peliotre
