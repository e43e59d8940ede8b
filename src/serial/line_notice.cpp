#include "serial/line_notice.h"

#include <cstdio>

#include "core/system.h"
#include "screen/video.h"

namespace peliotre {

namespace {

// Written cell by cell, not through the escape-sequence interpreter, so
// that a sequence the peer is in the middle of sending is not disturbed.
void WriteBottomRow(Screen& screen, const char* text, DisplayAttribute attribute) {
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
  // As the system's error messages: red reverse; the recovery in green.
  DisplayAttribute attribute =
      ToDisplayAttribute(system.screen, WithColourNumber(logical::kDefault | logical::kReverse, 2));
  int length = 0;
  switch (notice) {
    case LineNotice::kNone: return;
    case LineNotice::kAbsent: {
      // Both ports absent: one row names both, so that neither notice hides the other.
      const SerialPort& other = system.serial.port[(port & 1) ^ 1];
      if (!other.present && other.absent_reason[0] != '\0')
        length = std::snprintf(text, sizeof text, " COM1 absent: %s  COM2 absent: %s ",
                               system.serial.port[0].device_path, system.serial.port[1].device_path);
      else
        length = std::snprintf(text, sizeof text, " %s absent: %s: %s ", name, p.device_path, p.absent_reason);
      break;
    }
    case LineNotice::kGone:
      length = std::snprintf(text, sizeof text, " %s: line went away (%s), waiting for it ", name, p.device_path);
      break;
    case LineNotice::kBack:
      length = std::snprintf(text, sizeof text, " %s: line is back (%s) ", name, p.device_path);
      attribute = ToDisplayAttribute(system.screen, WithColourNumber(logical::kDefault, 4));
      break;
  }
  // A long device path is cut at the screen's width.
  if (length < 0) return;
  WriteBottomRow(system.screen, text, attribute);
}

}  // namespace peliotre
