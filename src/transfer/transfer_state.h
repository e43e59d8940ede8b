#pragma once
// The background XMODEM / YMODEM transfer: one instance for the receive and
// the send, of which only one runs at a time.
#include <cstdint>

#include "common/timers.h"
#include "serial/line_settings.h"
#include "transfer/transfer_send_state.h"

namespace peliotre {

enum class ProtocolChoice : uint8_t {
  kNone = 0,
  kXmodemChecksum = 1,  // 128-byte blocks, checksum
  kXmodemCrc = 2,       // 128-byte blocks, CRC
  kXmodem1k = 3,        // 1024-byte blocks, CRC
  kYmodem = 4,          // block 0 with 128, data with 1024, CRC
  kYmodemG = 5,         // as YMODEM, streamed without acknowledgements
};

// The size and check of the block under way.
enum class BlockMode : uint8_t {
  kChecksum128 = 1,
  kCrc128 = 2,
  kCrc1024 = 3,
};

// Where a transfer stands in the YMODEM batch; XMODEM has no block 0.
enum class YmodemPhase : uint8_t {
  kXmodem = 0,
  kBlockZero = 1,  // waiting for (or sending) block 0
  kData = 2,       // the data blocks of the file block 0 announced
};

namespace control {
inline constexpr uint8_t kSoh = 0x01;
inline constexpr uint8_t kStx = 0x02;
inline constexpr uint8_t kEot = 0x04;
inline constexpr uint8_t kAck = 0x06;
inline constexpr uint8_t kNak = 0x15;
inline constexpr uint8_t kCan = 0x18;
inline constexpr uint8_t kCrcRequest = 'C';
inline constexpr uint8_t kStreamRequest = 'G';
}  // namespace control

inline constexpr uint8_t kTransferNameCapacity = 58;
inline constexpr uint8_t kSizeTextCapacity = 10;  // 1 to 10 decimal digits
inline constexpr uint8_t kDateTextCapacity = 12;  // 1 to 12 octal digits
inline constexpr uint8_t kStateTextCapacity = 25;

// What the line said while a transfer listened to it, kept to be shown.
inline constexpr uint16_t kListenKeep = 1024;

// How a transfer ended, for the bottom-row notice and the help screen's
// panel after the end.
enum class TransferResult : uint8_t {
  kNone = 0,
  kDone,
  kCancelledByPeer,   // the other side's CAN
  kCancelled,         // ESC on the status screen or BINCAN
  kTimeOut,
  kTooManyErrors,
  kOutOfSequence,     // a block number that is neither the next nor a repeat
  kTooMuchData,       // a block past the size block 0 announced
  kNameRefused,       // a block-0 name that is not used here
  kDataError,         // YMODEM-G: a bad block 0
  kFileError,         // the file could not be created, opened, read or written
  kStoppedAtExit,
};

inline constexpr uint8_t kOutcomeReasonCapacity = 63;

struct TransferOutcome {
  TransferResult result = TransferResult::kNone;
  bool upload = false;
  bool backup_kept = false;  // the file that was there before is NAME.HBK now
  bool ended_short = false;  // a YMODEM file ended before its announced size
  uint16_t files = 0;        // files finished (a YMODEM batch counts each)
  uint16_t blocks = 0;
  uint16_t errors = 0;
  uint32_t bytes = 0;        // of the finished files and the one under way
  char name[kTransferNameCapacity + 1] = "";         // control bytes shown as "?"
  char backup_name[kTransferNameCapacity + 5] = "";
  char reason[kOutcomeReasonCapacity + 1] = "";      // a file error's text
};

struct TransferState {
  bool receive_running = false;  // BackgroundDownload
  bool send_running = false;     // BackgroundUpload is send.phase; this says a send runs

  ProtocolChoice protocol = ProtocolChoice::kNone;
  BlockMode block_mode = BlockMode::kChecksum128;
  YmodemPhase ymodem_phase = YmodemPhase::kXmodem;
  bool g_mode = false;
  bool delete_at_end = false;  // YMODEM-G: a data error; the file goes at its EOT
  bool no_size = false;        // block 0 gave no usable size or date
  bool last_block = false;     // the announced size has been reached
  uint8_t expected_block = 0;
  uint16_t bytes_in_buffer = 0;
  bool block_seen = false;
  uint8_t retries = 0;
  uint8_t duplicates = 0;
  uint8_t poll_count = 0;
  uint16_t blocks = 0;
  // Bytes written or sent, and the announced YMODEM size: 32 bits, so that
  // files of any size the line can carry are counted and cut exactly.
  uint32_t byte_count = 0;
  uint32_t announced_size = 0;
  char size_text[kSizeTextCapacity + 1] = "";
  char date_text[kDateTextCapacity + 1] = "";
  uint8_t abort_request = 0;  // ESC from the status screen or BINCAN
  bool abort_pending = false;
  bool file_open = false;       // FileSlot 3 holds the transfer's file
  bool data_written = false;    // the file has received its first byte
  bool backup_made = false;     // an existing file was renamed to its backup
  bool line_changed = false;    // COM1 runs with the transfer's 8N1 set-up
  LineSettings saved_line;      // COM1's settings before the set-up
  SecondCounter timer;          // the transfer's own second counter

  char file_name[kTransferNameCapacity + 1] = "";
  char backup_name[kTransferNameCapacity + 5] = "";
  char state_text[kStateTextCapacity + 1] = "";
  uint8_t block[kBlockBufferSize] = {};  // BlockBuffer

  TransferSendState send;  // what only the send needs

  // A receive or a send runs: COM1 belongs to the transfer.
  bool Runs() const { return receive_running || send_running; }
  char listened[kListenKeep + 1] = "";  // ListenToLine's text
  TransferOutcome outcome;              // filled as the transfer goes, complete at its end
};

}  // namespace peliotre
