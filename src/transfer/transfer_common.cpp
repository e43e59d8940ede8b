/*
 * Gives receive and send their common ground: the protocol menu, block check values, byte traffic
 * on port 0 and the status panel. Most of it works on system.transfer, the state both directions
 * share. SetUpTransferLine stores the port's settings there before changing them, and
 * RestoreTransferLine puts them back once. DrawTransferStatus reads the live state while a
 * transfer runs and the stored outcome after it has ended.
 */
#include "transfer/transfer_common.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "common/key_codes.h"
#include "common/termination.h"
#include "common/text_ops.h"
#include "core/system.h"
#include "screen/display.h"
#include "screen/snapshot.h"
#include "screen/video.h"
#include "transfer/transfer_outcome.h"
#include "serial/uart.h"
#include "ui/choice_dialog.h"
#include "ui/modal_wait.h"

namespace peliotre {
namespace {

// Each entry is exactly 26 characters plus the terminator, because the menu steps from item to
// item by the row size of 27.
constexpr char kProtocolEntries[5][27] = {
    "XMODEM    128 byte-SUM = 1", "XMODEM    128 byte-CRC = 2", "XMODEM   1024 byte-CRC = 3",
    "YMODEM   1024 byte-CRC = 4", "YMODEM-G 1024 byte-CRC = 5",
};

constexpr uint8_t kLabelColumn = 45;
// The state row's value: behind its 11-character label.
constexpr uint8_t kStateColumn = 56;
// The byte count starts at 45 + 9 = 54, which leaves eight columns for its digits before the
// announced size.
constexpr uint8_t kSizeColumn = 62;

// A panel value in decimal.
struct PanelNumber {
  explicit PanelNumber(uint64_t value) { DecimalText(value, 1, reinterpret_cast<uint8_t*>(text)); }
  // The largest 64-bit value has 20 decimal digits; one more byte is for the terminator.
  char text[21];
};

void PutAt(System& system, uint8_t row, uint8_t column, const char* text) {
  SetCursor(system.screen, row, column);
  PutString(system.screen, text);
}

// A label at column 45 and its value right behind it; the rest of the row
// is blanked, so that a shorter value leaves nothing of the one before.
void Field(System& system, uint8_t row, const char* label, const char* value) {
  uint8_t value_column = static_cast<uint8_t>(kLabelColumn + std::strlen(label));
  FillRect(system.screen, row, row, value_column, 79, 0, ' ');
  PutAt(system, row, kLabelColumn, label);
  // Continues at the cursor PutAt left behind the label, so nothing may move the cursor in
  // between.
  PutString(system.screen, value);
}

// CRC-16/XMODEM (polynomial 1021h, no reflection), one table step a byte.
constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    // The byte enters at the top of the register and is shifted out in eight steps. For byte 1,
    // seven shifts give 8000h and the eighth carries out, leaving 1021h as table[1].
    auto crc = static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    table[byte] = crc;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

uint16_t BlockCrc(const uint8_t* data, size_t n) {
  uint16_t crc = 0;
  // The register's high byte, combined with the data byte, picks the table entry, and the low byte
  // moves up. The index stays below 256 because crc is cut to 16 bits in each round.
  for (size_t i = 0; i < n; ++i) crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[(crc >> 8) ^ data[i]]);
  return crc;
}

uint8_t BlockChecksum(const uint8_t* data, size_t n) {
  uint8_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + data[i]);
  return sum;
}

uint16_t BlockDataSize(BlockMode mode) { return mode == BlockMode::kCrc1024 ? 1024 : 128; }

uint16_t WholeBlockSize(BlockMode mode) {
  // Header, block number and its complement make the 3; the check adds one byte for the sum or two
  // for the CRC. The largest case, 3 + 1024 + 2 = 1029, fits kBlockBufferSize.
  return static_cast<uint16_t>(3 + BlockDataSize(mode) + (mode == BlockMode::kChecksum128 ? 1 : 2));
}

uint8_t ChooseProtocol(System& system, bool upload) {
  ChoiceDialog dialog;
  dialog.top = 1;
  dialog.left = 1;
  dialog.bottom = 7;
  dialog.right = 40;
  dialog.title = upload ? " Binary upload     " : " Binary download   ";
  dialog.items = kProtocolEntries[0];
  dialog.item_distance = sizeof kProtocolEntries[0];
  dialog.item_count = 5;
  dialog.first_selectable = 1;
  dialog.last_selectable = 5;
  dialog.highlight = 1;
  SaveScreen(system.screen);
  uint8_t answer;
  // The loop is left only by the break, so the saved screen is restored for ESC as well as for a
  // choice.
  while (true) {
    answer = AnswerOf(dialog, RunChoiceDialog(system, dialog));
    if (answer == key::kEscape || (answer >= '1' && answer <= '5')) break;
    dialog.redraw_only = false;  // any other key shows the menu again
  }
  RestoreScreen(system.screen);
  // The digits match the values of ProtocolChoice: '4' becomes 4, which is kYmodem.
  return answer == key::kEscape ? 0 : static_cast<uint8_t>(answer - '0');
}

void SetUpTransferLine(System& system) {
  TransferState& t = system.transfer;
  // Must be read before the new settings are applied. A second set-up without a restore in between
  // would save the transfer's own settings as the ones to return to.
  t.saved_line = system.serial.port[0].applied;
  LineSettings line = t.saved_line;
  SetSettingsField(line, settings_bit::kDataBits, settings_bit::kEightDataBits);
  SetSettingsField(line, settings_bit::kStopBits, settings_bit::kOneStopBit);
  SetSettingsField(line, settings_bit::kParity | settings_bit::kEvenParity | settings_bit::kXFlow, 0);
  line.hard_flow = 0;
  ApplySettings(system, 0, line);
  t.line_changed = true;
}

void RestoreTransferLine(System& system) {
  TransferState& t = system.transfer;
  // Makes repeated calls harmless: without a set-up, or after an earlier restore, saved_line is
  // not applied.
  if (!t.line_changed) return;
  t.line_changed = false;
  ApplySettings(system, 0, t.saved_line);
}

uint16_t TransferGetByte(System& system) { return GetByte(system, 0, Caller::kTransfer); }

size_t TransferGetBytes(System& system, uint8_t* bytes, size_t size) {
  return GetBytes(system, 0, bytes, size, Caller::kTransfer);
}

void TransferSendByte(System& system, uint8_t byte) { SendByte(system, 0, byte, Caller::kTransfer); }

void TransferAnswer(System& system, uint8_t byte) {
  SerialPort& com1 = system.serial.port[0];
  if (!com1.present || com1.stopped) return;
  PutByte(system, 0, byte);
}

void Drain(System& system) {
  // Stops at the first empty poll, without waiting for bytes that are still on their way.
  while (TransferGetByte(system) != kNoByte) {
  }
}

void SendCancel(System& system) {
  for (int i = 0; i < 4; ++i) TransferAnswer(system, control::kCan);
}

void TransferRoomWait(System& system) {
  SerialPort& com1 = system.serial.port[0];
  if (!com1.present || com1.stopped) return;
  // Waits at most twice, so a peer that takes nothing cannot hold the caller here; the ring may
  // still be above the mark on return.
  for (int wait = 0; wait < 2 && com1.channel.transmit_count > kRoomWaitAbove; ++wait)
    ClockPause(system.platform.clock, 50);
}

void ListenToLine(System& system, uint8_t seconds, bool show) {
  char* kept = system.transfer.listened;
  uint16_t count = 0;
  SecondCounter& timer = system.transfer.timer;
  timer.last_seconds = system.platform.clock.TimeOfDay().second;
  StartSecondCounter(timer, seconds);
  while (!TerminationRequested()) {
    uint16_t byte = TransferGetByte(system);
    if (byte != kNoByte) {
      // Bytes past the limit are still read but not stored. The buffer has one byte more than
      // kListenKeep, so the terminator fits even at count 1024.
      if (count < kListenKeep) kept[count++] = static_cast<char>(byte);
      continue;
    }
    // Reached only when no byte is waiting, so the time limit is not checked while received data
    // is being taken in.
    if (PollSecondCounter(timer, system.platform.clock).expired) break;
    system.platform.idle.Wait(IdleTimeoutMs(system));
  }
  kept[count] = '\0';
  if (show && count > 0) PutString(system.screen, kept);
}

void DrawTransferStatus(System& system) {
  TransferState& t = system.transfer;
  // After the end the panel shows the outcome: direction, counts, result.
  bool ended = !t.Runs() && t.outcome.result != TransferResult::kNone;
  // With nothing running and no result yet, this is true, and the panel is drawn in its upload
  // form.
  bool upload = ended ? t.outcome.upload : !t.receive_running;
  Field(system, 3, "file name: ", ended ? t.outcome.name : t.file_name);
  Field(system, 4, "blocks   : ", PanelNumber(ended ? t.outcome.blocks : t.blocks).text);
  Field(system, 5, "error    : ", PanelNumber(ended ? t.outcome.errors : t.retries).text);
  // Appended on the error row at the cursor behind the retry count, so it has to follow that Field
  // call directly.
  if (!upload) {
    PutString(system.screen, " | blocks No. error: ");
    PutString(system.screen, PanelNumber(t.duplicates).text);
  }
  Field(system, 6, "state    : ", t.state_text);
  Field(system, 7, "data   : ", PanelNumber(ended ? t.outcome.bytes : t.byte_count).text);
  // Has to come after the byte count, since Field blanks row 7 up to column 79 and would erase the
  // size.
  if (!ended && !upload && IsYmodem(t.protocol) && t.size_text[0] != '\0') ShowTransferSize(system);
  if (upload) Field(system, 9, "Number of blocks: ", PanelNumber(t.send.total_blocks).text);
  PutAt(system, 12, kLabelColumn, upload ? " Binary upload     " : " Binary download   ");
  if (!ended) return PutAt(system, 13, kLabelColumn, "[ESC] = work discontinuance");
  // Sized to the columns from the label to the right edge; a longer reason is cut, with one byte
  // kept for the terminator.
  char result[kScreenColumns - kLabelColumn];
  std::snprintf(result, sizeof result, "%s%s", t.outcome.result == TransferResult::kDone ? "" : "failed: ",
                ResultText(t.outcome));
  // The empty label makes Field blank the row from column 45, which removes the ESC hint shown
  // during the run.
  Field(system, 13, "", result);
}

void ShowTransferSize(System& system) {
  PutAt(system, 7, kSizeColumn, "/ ");
  PutString(system.screen, system.transfer.size_text);
}

void ShowDataError(System& system) {
  // Stored as well as drawn, so that the next full drawing of the panel repeats it; only the
  // direct write below is red.
  std::strcpy(system.transfer.state_text, "Data error");
  PutAt(system, 6, kStateColumn, "\x1b[31mData error\x1b[m");
}

void RequestTransferCancel(System& system) {
  // Only leaves a request in the state and stops nothing itself. Without a running transfer it is
  // ignored, so no stale request is left for the next one.
  if (system.transfer.Runs()) system.transfer.abort_request = key::kEscape;
}

void StopTransferAtExit(System& system) {
  if (system.transfer.receive_running) StopDownloadAtExit(system);
  if (system.transfer.send_running) StopUploadAtExit(system);
}

}  // namespace peliotre
