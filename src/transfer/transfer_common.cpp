#include "transfer/transfer_common.h"

#include <cstdio>

#include "core/system.h"
#include "platform/dos_files.h"
#include "serial/uart.h"

namespace peliotre {

namespace {
LineSettings saved_line;
}

uint16_t BlockCrc(const uint8_t* data, size_t size) {
  uint16_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc = static_cast<uint16_t>(crc ^ (data[i] << 8));
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

uint8_t BlockChecksum(const uint8_t* data, size_t size) {
  uint8_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum = static_cast<uint8_t>(sum + data[i]);
  return sum;
}

void Drain(System& system) {
  while (GetByte(system, 0) != kNoByte) {
  }
}

void SetUpTransferLine(System& system) {
  saved_line = system.serial.port[0].stored;
  LineSettings line = saved_line;
  line.settings = 0x4C;
  line.hard_flow = 0;
  ApplySettings(system, 0, line);
}

void RestoreTransferLine(System& system) { ApplySettings(system, 0, saved_line); }

void FileDateToOctal(uint16_t date, uint16_t time, char* octal) {
  int64_t seconds = FromDosDateTime(date, time);
  std::snprintf(octal, 14, "%llo", static_cast<unsigned long long>(seconds));
}

}  // namespace peliotre
