#pragma once
// The part of the transfer state that only the send uses.
#include <cstdint>

namespace peliotre {

struct TransferSendState {
  // BackgroundUpload: 0 idle, 1 waiting for an answer, 2 in the middle of
  // sending a block.
  uint8_t phase = 0;
  uint16_t total_blocks = 0;  // "Number of blocks: " on the status panel
  uint64_t file_size = 0;
  bool crc = false;            // the blocks carry a CRC, else a checksum
  bool check_decided = false;  // XMODEM: the receiver's first request chose the check
  uint8_t block_number = 0;    // of the block being built; 0 for YMODEM block 0
  uint16_t block_length = 0;   // header, data and check value of the built block
  // 0 wait for the receiver; 1 the receiver asked; 2 send at once (after an ACK).
  uint8_t send_request = 0;
  bool first_request = false;  // the built block has not been sent yet
  // The file ended before a new block's first byte: the EOT waits in the
  // block's place for the receiver's request.
  bool eot_instead_of_block = false;
  // 0 more data; 1 last block built; 2, 3, 4 EOT sent once, twice, three
  // times; 5 the EOT was acknowledged and a YMODEM batch waits for the
  // request of the next file; 6 the empty block 0 that ends it went out.
  uint8_t end_state = 0;
  bool wait_for_c = false;  // YMODEM: block 1 waits for the receiver's "C"
  // YMODEM-G: 0 nothing received, 1 first "G" (block 0 sent), 2 second "G",
  // 3 streaming, 4 EOT sent.
  uint8_t g_state = 0;
  bool can_seen = false;  // the last byte received was a CAN
  uint8_t block0_data[128] = {};
};

}  // namespace peliotre
