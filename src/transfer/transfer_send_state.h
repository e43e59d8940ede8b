#pragma once
// The part of the transfer state that only the send uses.
#include <cstdint>

namespace peliotre {

// Header, number, complement, 1024 data bytes and two CRC bytes, plus one.
inline constexpr uint16_t kBlockBufferSize = 1030;

// What the send's background step does in its turn.
enum class SendPhase : uint8_t {
  kIdle = 0,
  kAwaitAnswer = 1,   // the receiver's request or answer
  kSendingBlock = 2,  // the rest of a block that is partly out
};

// When the built block goes out.
enum class SendRequest : uint8_t {
  kWait = 0,    // the receiver has not asked yet
  kAsked = 1,   // the receiver asked before the block was built
  kAtOnce = 2,  // after an ACK: the next block needs no request
};

// How far the file's end has come. The EOT is sent at most three times.
enum class EndState : uint8_t {
  kMoreData = 0,
  kLastBlockBuilt = 1,
  kEotOnce = 2,
  kEotTwice = 3,
  kEotThrice = 4,
  kBatchEndWait = 5,  // the EOT was acknowledged; a YMODEM batch waits for the next request
  kBatchEndSent = 6,  // the empty block 0 that ends the batch went out
};

// The "G"s of a YMODEM-G receiver and what follows them.
enum class StreamState : uint8_t {
  kNothing = 0,
  kFirstG = 1,  // the first "G": block 0 was sent
  kSecondG = 2,
  kStreaming = 3,
  kEotSent = 4,
};

// What the built block carries as its check value.
enum class CheckPut : uint8_t { kNone, kChecksum, kCrc };

// The next data block, built while the receiver still judges the one on the
// line: an ACK finds it ready, a NAK resends the block on the line, which
// building ahead leaves as it is.
enum class Ahead : uint8_t {
  kNone = 0,
  kBlock,       // header, data, padding and check are in ahead.block
  kFileEnded,   // the file ended before the next block's first byte
  kReadFailed,  // the read failed; error holds its errno
};

struct AheadBlock {
  Ahead state = Ahead::kNone;
  uint16_t data_bytes = 0;  // from the file; fewer than the block holds: the last block
  uint16_t length = 0;      // header, data and check
  CheckPut check = CheckPut::kNone;
  int error = 0;
  uint8_t block[kBlockBufferSize] = {};
};

// The file is read in pieces of this size: one system call serves several
// blocks, as a buffered reader would.
inline constexpr uint16_t kSendReadBufferSize = 8192;

struct SendReadBuffer {
  uint16_t at = 0;   // next byte to hand out
  uint16_t end = 0;  // bytes the last read brought
  bool ended = false;   // a read found the end of the file
  bool failed = false;  // a read failed; error holds its errno
  int error = 0;
  uint8_t bytes[kSendReadBufferSize] = {};
};

struct TransferSendState {
  SendPhase phase = SendPhase::kIdle;
  uint16_t total_blocks = 0;  // "Number of blocks: " on the status panel
  uint64_t file_size = 0;
  bool crc = false;            // the blocks carry a CRC, else a checksum
  bool check_decided = false;  // XMODEM: the receiver's first request chose the check
  uint8_t block_number = 0;    // of the block being built; 0 for YMODEM block 0
  uint16_t block_length = 0;   // header, data and check value of the built block
  SendRequest send_request = SendRequest::kWait;
  bool first_request = false;  // the built block has not been sent yet
  // The file ended before a new block's first byte: the EOT waits in the
  // block's place for the receiver's request.
  bool eot_instead_of_block = false;
  EndState end_state = EndState::kMoreData;
  bool wait_for_c = false;  // YMODEM: block 1 waits for the receiver's "C"
  StreamState g_state = StreamState::kNothing;  // YMODEM-G only
  bool can_seen = false;  // the last byte received was a CAN
  CheckPut block_check = CheckPut::kNone;  // what the block on the line carries
  bool queued_unsent = false;  // bytes in the ring the transmitter was not told of
  uint8_t block0_data[128] = {};
  AheadBlock ahead;
  SendReadBuffer read;
};

}  // namespace peliotre
