#pragma once
// What the XMODEM / YMODEM receive and send share: the protocol menu, the
// check values, COM1 as the transfer's own line, and the status panel.
#include <cstddef>
#include <cstdint>

#include "transfer/transfer_state.h"

namespace peliotre {

struct System;

// CRC-16 of XMODEM: polynomial 1021h, initial 0, most significant bit
// first, no final inversion. Sent high byte first.
uint16_t BlockCrc(const uint8_t* data, size_t n);
// The sum of the data bytes modulo 256.
uint8_t BlockChecksum(const uint8_t* data, size_t n);
// Data bytes of a block mode: 128 or 1024.
uint16_t BlockDataSize(BlockMode mode);
// A whole block of the mode: 132, 133 or 1029 bytes.
uint16_t WholeBlockSize(BlockMode mode);

// What a protocol choice (not kNone) asks for.
constexpr bool IsYmodem(ProtocolChoice choice) { return choice >= ProtocolChoice::kYmodem; }
constexpr bool IsGMode(ProtocolChoice choice) { return choice == ProtocolChoice::kYmodemG; }
// The mode of the choice's data blocks; YMODEM's block 0 is always kCrc128.
constexpr BlockMode DataBlockMode(ProtocolChoice choice) {
  switch (choice) {
    case ProtocolChoice::kNone:
    case ProtocolChoice::kXmodemChecksum:
      return BlockMode::kChecksum128;
    case ProtocolChoice::kXmodemCrc:
      return BlockMode::kCrc128;
    case ProtocolChoice::kXmodem1k:
    case ProtocolChoice::kYmodem:
    case ProtocolChoice::kYmodemG:
      return BlockMode::kCrc1024;
  }
  return BlockMode::kChecksum128;
}

// The menu " Binary download   " or " Binary upload     ": 1..5, or 0 when
// ESC cancels. The screen under the menu is put back.
uint8_t ChooseProtocol(System& system, bool upload);

// COM1 switched to 8 data bits, no parity, 1 stop bit, no flow control at
// the same speed; the settings before are kept for the restore.
void SetUpTransferLine(System& system);
// Puts COM1's settings back if the set-up changed them.
void RestoreTransferLine(System& system);

// COM1's get and send as the transfer (TransferIo).
uint16_t TransferGetByte(System& system);
// Up to size of COM1's received bytes at once, each one poll of the ring.
size_t TransferGetBytes(System& system, uint8_t* bytes, size_t size);
void TransferSendByte(System& system, uint8_t byte);
// A receiver's one-byte answer (ACK, NAK, a request, CAN): straight into
// COM1's transmit ring. The paced send is for streams of bytes; its pause
// per byte, a sleep here, would cost each block a scheduler round trip.
void TransferAnswer(System& system, uint8_t byte);
// Reads COM1 until it reports empty; the bytes are dropped.
void Drain(System& system);
// CAN four times.
void SendCancel(System& system);
// COM1's room wait: while the transmit ring holds more than 1032 bytes.
void TransferRoomWait(System& system);
// Listens to COM1 for the seconds given. With show, up to 1024 received
// bytes are kept and then written to the screen (what the remote side had
// to say); otherwise they are dropped. Ends early at a termination request.
void ListenToLine(System& system, uint8_t seconds, bool show);

// The status panel of the running transfer (rows 3 to 13 from 0, labels
// at column 45, each value right behind its label), drawn in the current
// colour.
void DrawTransferStatus(System& system);
// The transfer's own notes, written wherever the screen stands: the YMODEM
// size at row 7, column 62, and the data error at the state row's value.
void ShowTransferSize(System& system);
void ShowDataError(System& system);

// The background step of a running receive, else of a running send.
void BinaryDownloadStep(System& system);
void BinaryUploadStep(System& system);
// The ESC of the status screen and BINCAN: the running transfer is asked to
// stop.
void RequestTransferCancel(System& system);
// The orderly exit while a transfer runs: the peer is told with CAN and the
// transfer's file is closed before the rest of the exit.
void StopTransferAtExit(System& system);
void StopDownloadAtExit(System& system);
void StopUploadAtExit(System& system);

}  // namespace peliotre
