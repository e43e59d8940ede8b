#pragma once
// The part of the transfer state that only the send uses.
#include <cstdint>

namespace peliotre {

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
  uint8_t block0_data[128] = {};
};

}  // namespace peliotre
