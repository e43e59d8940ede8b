/*
 * Carries received bytes into the log file and into one capture file per port, and opens and
 * closes those files. A byte enters through LogReceivedByte, which turns the open-file flags into
 * destination bits; WriteLogByte then writes to the slots that the bits name. The flags in
 * system.log and the slots must change together, so a failed write goes through CloseLogFile or
 * EndCapture, which update both.
 */
#include "serial/log_capture.h"

#include <cerrno>
#include <cstring>

#include "common/file_slots.h"
#include "common/key_codes.h"
#include "core/system.h"
#include "screen/display.h"
#include "screen/snapshot.h"
#include "screen/video.h"
#include "serial/line_notice.h"
#include "serial/uart.h"
#include "ui/choice_dialog.h"
#include "ui/file_list.h"

namespace peliotre {
namespace {

constexpr uint8_t kEndOfFileMark = 0x1A;

}  // namespace

void EndCapture(System& system, int slot_number) {
  LogCapture& log = system.log;
  if (system.slots.IsOpen(slot_number)) system.slots.Close(slot_number);
  if (slot_number == slot::kDownloadA) log.capture_com1 = false;
  if (slot_number == slot::kDownloadB) log.capture_com2 = false;
  if (!log.capture_com1 && !log.capture_com2) log.capture_open = false;
}

uint8_t OpenForAppending(System& system, int slot_number, const char* name) {
  FileSlots& slots = system.slots;
  if (slots.Open(slot_number, name, 2) != 0) {
    // Only a missing file is created; any other refusal leaves it alone.
    if (slots.files().Exists(name) || slots.Create(slot_number, name, 0) != 0) {
      if (slots.IsOpen(slot_number)) slots.Close(slot_number);
      return 1;
    }
    return 0;
  }
  // The seek to the end tells whether there is a last byte to look at; an empty file skips the
  // check. In a 10-byte file the read at offset 9 moves on to 10, so a final 1Ah needs the second
  // step back to 9.
  if (slots.Seek(slot_number, 2, 0) > 0) {
    uint8_t last = 0;
    slots.Seek(slot_number, 2, -1);
    // The DOS end-of-file mark is overwritten by what comes next.
    if (slots.Read(slot_number, &last, 1) == 1 && last == kEndOfFileMark) slots.Seek(slot_number, 2, -1);
  }
  return 0;
}

void WriteLogByte(System& system, int port, uint8_t byte, uint8_t destinations) {
  LogCapture& log = system.log;
  if (destinations & log_destination::kLog) {
    // Cleared so that a short write that sets no errno is reported as EIO and not as some older
    // error.
    errno = 0;
    if (system.slots.Write(slot::kLog, &byte, 1) != 1) {
      // What was written stays; the operator learns why the log stopped.
      int error = errno != 0 ? errno : EIO;
      // The error is saved before this because closing may change errno; log_name survives the
      // close and still serves the notice.
      CloseLogFile(system);
      ShowClosedFileNotice(system, "log", log.log_name, std::strerror(error));
    }
  }
  if ((destinations & log_destination::kCapture) && !log.capture_paused) {
    int capture_slot = port == 0 ? slot::kDownloadA : slot::kDownloadB;
    if (system.slots.Write(capture_slot, &byte, 1) != 1) EndCapture(system, capture_slot);
  }
}

namespace {

uint8_t DestinationsOf(const System& system, int port, bool log_selected) {
  const LogCapture& log = system.log;
  uint8_t destinations = 0;
  if (log_selected && log.log_open) destinations |= log_destination::kLog;
  if (log.capture_open && (port == 0 ? log.capture_com1 : log.capture_com2)) destinations |= log_destination::kCapture;
  return destinations;
}

}  // namespace

void LogReceivedByte(System& system, int port, uint8_t byte, bool log_selected) {
  uint8_t destinations = DestinationsOf(system, port, log_selected);
  if (destinations != 0) WriteLogByte(system, port, byte, destinations);
}

bool LogsReceivedBytes(const System& system, int port, bool log_selected) {
  return DestinationsOf(system, port, log_selected) != 0;
}

void HandUnreadBytesToLog(System& system) {
  for (int port = 0; port < 2; ++port) {
    // The I/O thread must have ended before the ring is emptied, or new bytes could keep arriving
    // behind the loop.
    StopReading(system, port);
    bool log_selected = system.options.current_port == port;
    for (uint16_t byte; (byte = GetByte(system, port)) != kNoByte;)
      LogReceivedByte(system, port, static_cast<uint8_t>(byte), log_selected);
  }
}

uint8_t OpenLogFile(System& system, const char* name) {
  CloseLogFile(system);
  if (OpenForAppending(system, slot::kLog, name) != 0) return 1;
  unsigned n = 0;
  // Names over 58 characters are cut here; the array has one more place for the zero.
  for (; n < kLogNameCapacity && name[n]; ++n) system.log.log_name[n] = name[n];
  system.log.log_name[n] = 0;
  system.log.log_open = true;
  return 0;
}

void CloseLogFile(System& system) {
  if (system.slots.IsOpen(slot::kLog)) system.slots.Close(slot::kLog);
  system.log.log_open = false;
}

}  // namespace peliotre
