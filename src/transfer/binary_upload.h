#pragma once
// The XMODEM / YMODEM send of one file over COM1, as a background task: a
// start, then one step per main-loop turn while it runs.
#include <cstdint>

#include "common/timers.h"

namespace peliotre {

struct System;

// What the send keeps between its steps.
struct UploadState {
  // BackgroundUpload: 0 idle, 1 waiting for an answer, 2 in the middle of
  // sending a block.
  uint8_t background = 0;
  uint8_t protocol = 1;      // 1..5 as in the protocol menu
  bool crc = false;          // the blocks carry a CRC, else a checksum
  bool check_decided = false;  // XMODEM: the receiver's first request chose the check
  uint16_t data_size = 128;  // data bytes of the block being built
  uint8_t ymodem_phase = 0;  // 0 XMODEM, 1 block 0, 2 data
  bool g_mode = false;
  uint8_t block_number = 0;
  uint16_t next_byte = 0;     // next byte of the block to send
  uint16_t block_length = 0;  // header, data and check value
  uint16_t total_blocks = 0;
  uint64_t file_size = 0;
  // 0 wait for the receiver; 1 the receiver asked; 2 send at once (after an ACK).
  uint8_t send_request = 0;
  bool first_request = false;  // the built block has not been sent yet
  // The file ended before a new block's first byte: the end of transmission
  // waits in the block's place for the receiver's request.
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
  bool line_changed = false;
  uint8_t retries = 0;
  uint16_t blocks = 0;
  uint32_t byte_count = 0;
  SecondCounter timer;
  uint8_t block[1030] = {};
  uint8_t block0_data[128] = {};
};

namespace upload_start {
inline constexpr uint8_t kStarted = 0;
inline constexpr uint8_t kFailed = 1;   // the failure exit ran
inline constexpr uint8_t kRefused = 2;  // a transfer already runs
}  // namespace upload_start

// Starts the send of the named file with protocol 1..5. The failure exit
// (a missing, unreadable, too big or wildcard file) runs inside.
uint8_t StartBinaryUpload(System& system, uint8_t protocol, const char* name);
// One step of a running send; nothing when none runs.
void BinaryUploadStep(System& system);
// Whether a send runs and wants the next turn at once (it is in the middle
// of a block, or streams).
bool UploadWantsTurn(const System& system);
// The end of PELIOTRE while a send runs: four CAN go out and the file is
// closed.
void EndUploadAtExit(System& system);

}  // namespace peliotre
