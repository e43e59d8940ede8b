#include "transfer/binary_upload.h"

#include <cstring>

#include "common/file_slots.h"
#include "core/options.h"
#include "core/system.h"
#include "platform/dos_files.h"
#include "screen/display.h"
#include "screen/video.h"
#include "serial/uart.h"
#include "transfer/transfer_common.h"

namespace peliotre {
namespace {

constexpr uint8_t kSoh = 0x01;
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEot = 0x04;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kAbortRequest = 0x1B;

constexpr uint16_t kBytesPerStep = 100;
constexpr uint8_t kFirstRequestSeconds = 60;
constexpr uint8_t kAnswerSeconds = 12;
// After the file's EOT a YMODEM receiver asks for the next file at once; a
// YMODEM-G one after about two seconds.
constexpr uint8_t kBatchEndSeconds = 5;
constexpr uint8_t kRetryLimit = 10;
// Files must stay below 64 MiB in 1K blocks and 8 MiB in 128-byte blocks,
// so that the block count fits 16 bits.
constexpr uint64_t kLimit1K = 64ull << 20;
constexpr uint64_t kLimit128 = 8ull << 20;

UploadState& State(System& system) { return system.transfer.upload; }

// The transfer's own use of COM1, which others cannot reach while it runs.
class TransferIoScope {
 public:
  explicit TransferIoScope(System& system) : system_(system), was_(system.serial.transfer_io) {
    system.serial.transfer_io = true;
  }
  ~TransferIoScope() { system_.serial.transfer_io = was_; }
  TransferIoScope(const TransferIoScope&) = delete;
  TransferIoScope& operator=(const TransferIoScope&) = delete;

 private:
  System& system_;
  bool was_;
};

bool RingHasRoom(System& system) {
  return system.serial.port[0].channel.transmit_count.load(std::memory_order_relaxed) < kRoomWaitAbove;
}

// Puts a byte into COM1's transmit ring. The send keeps the ring below the
// room-wait mark itself, so the paced send's half-second waits never idle
// the line between blocks.
void PutTransferByte(System& system, uint8_t byte) {
  PutByte(system, 0, byte);
  Kick(system, 0);
}

void SendCanFourTimes(System& system) {
  for (int i = 0; i < 4; ++i) PutTransferByte(system, kCan);
}

// Listens to COM1 for four seconds; keeps up to capacity bytes when kept is given.
unsigned ListenFourSeconds(System& system, char* kept, unsigned capacity) {
  SecondCounter listen;
  StartSecondCounter(listen, 4);
  listen.last_seconds = system.platform.clock.TimeOfDay().second;
  unsigned count = 0;
  while (!PollSecondCounter(listen, system.platform.clock).expired) {
    uint16_t byte = GetByte(system, 0);
    if (byte == kNoByte) {
      system.platform.clock.Sleep(std::chrono::milliseconds(10));
      continue;
    }
    if (kept && count < capacity) kept[count++] = static_cast<char>(byte);
  }
  return count;
}

void SetSendBits(System& system, bool running, bool failed) {
  auto& word = system.options.status_word;
  if (running) word.fetch_or(status_bit::kSendRunning);
  else word.fetch_and(static_cast<uint16_t>(~status_bit::kSendRunning));
  if (failed) word.fetch_or(status_bit::kSendFileFailed);
  else word.fetch_and(static_cast<uint16_t>(~status_bit::kSendFileFailed));
}

void MarkIdle(System& system) {
  State(system).background = 0;
  system.transfer.send_running = false;
}

// Shows what the receiver said in the last four seconds, so that a message
// from the remote side explains the failure.
void FailureExit(System& system) {
  UploadState& u = State(system);
  system.slots.Close(slot::kTransfer);
  char heard[1025];
  unsigned count = ListenFourSeconds(system, heard, 1024);
  heard[count] = '\0';
  PutString(system.screen, heard);
  ShowCursor(system.screen);
  if (u.line_changed) RestoreTransferLine(system);
  u.line_changed = false;
  MarkIdle(system);
  SetSendBits(system, false, true);
}

// Waits while COM1's transmit ring holds more than the room-wait mark, as
// the paced send would, at most about a second.
void RoomWait(System& system) {
  for (int wait = 0; wait < 100 && !RingHasRoom(system); ++wait)
    system.platform.clock.Sleep(std::chrono::milliseconds(10));
}

void EndUpload(System& system, bool failed) {
  UploadState& u = State(system);
  RoomWait(system);
  system.slots.Close(slot::kTransfer);
  if (u.line_changed) RestoreTransferLine(system);
  u.line_changed = false;
  MarkIdle(system);
  SetSendBits(system, false, failed);
}

void Abort(System& system) {
  ListenFourSeconds(system, nullptr, 0);
  SendCanFourTimes(system);
  EndUpload(system, true);
}

// Counts from now: the next change of the seconds value is the first second.
void RestartTimer(System& system, uint8_t seconds) {
  SecondCounter& timer = State(system).timer;
  StartSecondCounter(timer, seconds);
  timer.last_seconds = system.platform.clock.TimeOfDay().second;
}

// --- Building blocks ---

void PutHeader(UploadState& u) {
  u.block[0] = u.data_size == 1024 ? kStx : kSoh;
  u.block[1] = u.block_number;
  u.block[2] = static_cast<uint8_t>(255 - u.block_number);
}

enum class Built : uint8_t { kBlock, kFileEnded, kFailed };

// Reads the next block's data from the file; the last block is padded with zeros.
Built BuildDataBlock(System& system) {
  UploadState& u = State(system);
  uint8_t* data = u.block + 3;
  unsigned got = 0;
  while (got < u.data_size) {
    unsigned n = system.slots.Read(slot::kTransfer, data + got, u.data_size - got);
    if (system.slots.LastReadFailed()) return Built::kFailed;
    if (n == 0) break;
    got += n;
  }
  if (got == 0) {
    system.slots.Close(slot::kTransfer);
    return Built::kFileEnded;
  }
  ++u.block_number;
  PutHeader(u);
  if (got < u.data_size) {
    system.slots.Close(slot::kTransfer);
    std::memset(data + got, 0, u.data_size - got);
    u.end_state = 1;
  }
  u.byte_count += u.data_size;
  return Built::kBlock;
}

void BuildBlockZero(UploadState& u) {
  u.block_number = 0;
  PutHeader(u);
  std::memcpy(u.block + 3, u.block0_data, sizeof u.block0_data);
}

// The check value goes on when the block goes out: an XMODEM receiver's
// first request may still change the check after the block was built.
void PutCheck(UploadState& u) {
  const uint8_t* data = u.block + 3;
  uint16_t end = static_cast<uint16_t>(3 + u.data_size);
  if (u.crc) {
    uint16_t crc = BlockCrc(data, u.data_size);
    u.block[end] = static_cast<uint8_t>(crc >> 8);
    u.block[end + 1] = static_cast<uint8_t>(crc);
    u.block_length = static_cast<uint16_t>(end + 2);
  } else {
    u.block[end] = BlockChecksum(data, u.data_size);
    u.block_length = static_cast<uint16_t>(end + 1);
  }
}

// --- Sending ---

void SendBlockBytes(System& system) {
  UploadState& u = State(system);
  uint16_t sent = 0;
  while (u.next_byte < u.block_length && sent < kBytesPerStep && RingHasRoom(system)) {
    PutTransferByte(system, u.block[u.next_byte++]);
    ++sent;
  }
  if (u.next_byte < u.block_length) {
    u.background = 2;
    return;
  }
  RestartTimer(system, kAnswerSeconds);
  u.send_request = 0;
  u.background = 1;
}

void SendTheBlock(System& system) {
  UploadState& u = State(system);
  u.first_request = false;
  if (u.wait_for_c) u.wait_for_c = false;
  PutCheck(u);
  u.next_byte = 0;
  SendBlockBytes(system);
}

void BeginEndOfTransmission(System& system) {
  UploadState& u = State(system);
  u.eot_instead_of_block = false;
  u.first_request = false;
  u.wait_for_c = false;
  PutTransferByte(system, kEot);
  RestartTimer(system, kAnswerSeconds);
  u.end_state = 2;
  u.send_request = 0;
  u.background = 1;
  if (u.g_mode) u.g_state = 4;
}

// What the receiver's request gets: the block, or the EOT standing in its place.
void SendPending(System& system) {
  if (State(system).eot_instead_of_block) BeginEndOfTransmission(system);
  else SendTheBlock(system);
}

void StartRunning(System& system) {
  UploadState& u = State(system);
  if (system.transfer.send_running) return;
  system.transfer.send_running = true;
  SetSendBits(system, true, (system.options.status_word.load() & status_bit::kSendFileFailed) != 0);
  if (u.background == 0) u.background = 1;
}

void AfterBuilding(System& system) {
  UploadState& u = State(system);
  StartRunning(system);
  if (u.send_request != 0) {
    SendPending(system);
    return;
  }
  u.first_request = true;
  RestartTimer(system, u.timer.limit);
  u.background = 1;
  if (u.g_mode && u.g_state == 2) {
    u.g_state = 3;
    SendPending(system);
  }
}

// Builds the next block (or finds the end of the file) and goes on with it.
void BuildAndGo(System& system) {
  UploadState& u = State(system);
  if (u.ymodem_phase == 1) {
    BuildBlockZero(u);
    ++u.blocks;
    AfterBuilding(system);
    return;
  }
  switch (BuildDataBlock(system)) {
    case Built::kFailed:
      FailureExit(system);
      return;
    case Built::kFileEnded:
      u.eot_instead_of_block = true;
      AfterBuilding(system);
      return;
    case Built::kBlock:
      ++u.blocks;
      AfterBuilding(system);
      return;
  }
}

// --- The end of a YMODEM batch ---

void SendEmptyBlockZero(System& system) {
  UploadState& u = State(system);
  u.data_size = 128;
  u.block_number = 0;
  PutHeader(u);
  std::memset(u.block + 3, 0, 128);
  u.crc = true;
  PutCheck(u);
  for (uint16_t i = 0; i < u.block_length; ++i) PutTransferByte(system, u.block[i]);
  u.end_state = 6;
  RestartTimer(system, kBatchEndSeconds);
}

// The file went through; a YMODEM receiver asks for the next one and gets
// the empty block 0, which it acknowledges. A receiver that stays silent or
// says something else ends the send just as well.
void FinishFile(System& system) {
  UploadState& u = State(system);
  if (u.ymodem_phase == 0) {
    EndUpload(system, false);
    return;
  }
  u.end_state = 5;
  u.background = 1;
  RestartTimer(system, kBatchEndSeconds);
}

void BatchEndStep(System& system) {
  UploadState& u = State(system);
  if (system.transfer.abort_request != 0) {
    system.transfer.abort_request = 0;
    EndUpload(system, false);
    return;
  }
  uint16_t byte = GetByte(system, 0);
  if (byte == kNoByte) {
    if (PollSecondCounter(u.timer, system.platform.clock).expired) EndUpload(system, false);
    return;
  }
  if (u.end_state == 5 && (byte == 'C' || byte == 'G')) {
    SendEmptyBlockZero(system);
    return;
  }
  if (u.end_state == 6 || byte == kCan) EndUpload(system, false);
}

// --- Answers ---

void Next(System& system);

void Retry(System& system) {
  UploadState& u = State(system);
  if (u.retries == kRetryLimit) {
    Abort(system);
    return;
  }
  if (u.first_request) {
    u.first_request = false;  // the first request for a block is not a retry
  } else {
    ++u.retries;
  }
  if (u.end_state >= 2) {
    if (u.end_state == 4) {
      EndUpload(system, false);
      return;
    }
    PutTransferByte(system, kEot);
    ++u.end_state;
    RestartTimer(system, kAnswerSeconds);
    u.send_request = 0;
    return;
  }
  SendPending(system);
}

// An XMODEM receiver's first request says which check it wants.
void DecideCheck(UploadState& u, uint8_t byte) {
  if (u.ymodem_phase != 0 || u.check_decided) return;
  if (byte == kNak) u.crc = false;
  else if (byte == 'C') u.crc = true;
  else return;
  u.check_decided = true;
}

void OtherAnswer(System& system, uint8_t byte) {
  UploadState& u = State(system);
  DecideCheck(u, byte);
  if (u.ymodem_phase != 2) Beep(system.screen);
  Drain(system);
  Retry(system);
}

void GAnswer(System& system, uint8_t byte) {
  UploadState& u = State(system);
  if (u.g_state >= 3 || byte != 'G') return;
  if (u.g_state == 0) {
    u.g_state = 1;
    SendPending(system);
  } else if (u.ymodem_phase == 2 && u.first_request) {
    // Block 0 was acknowledged with an ACK: this "G" starts the stream.
    u.g_state = 3;
    SendPending(system);
  } else {
    u.g_state = 2;
    Next(system);
  }
}

void Ack(System& system) {
  UploadState& u = State(system);
  // An ACK for a block not sent yet acknowledges nothing.
  if (u.first_request) return;
  if (u.g_mode && u.g_state == 4) {
    FinishFile(system);
    return;
  }
  Next(system);
}

void Answer(System& system, uint8_t byte) {
  UploadState& u = State(system);
  if (u.can_seen) {
    u.can_seen = false;
    if (byte == kCan) {
      Abort(system);
      return;
    }
  }
  if (byte == kAck) {
    Ack(system);
  } else if (byte == kCan) {
    u.can_seen = true;  // one CAN alone may be noise
  } else if (u.g_mode) {
    GAnswer(system, byte);
  } else {
    OtherAnswer(system, byte);
  }
}

void NoAnswer(System& system) {
  UploadState& u = State(system);
  if (u.g_state == 3) {
    Next(system);  // streaming: no answer is the answer
    return;
  }
  SecondPoll poll = PollSecondCounter(u.timer, system.platform.clock);
  if (poll.expired) {
    // A sent block that got no answer is sent again; a receiver that never
    // asked, or never answered the EOT, ends the send.
    bool block_out = !u.first_request && u.end_state < 2;
    if (block_out && !u.g_mode) {
      if (u.ymodem_phase != 2) Beep(system.screen);
      Retry(system);
    } else {
      Abort(system);
    }
    return;
  }
  if (u.wait_for_c && u.first_request && poll.four_seconds) {
    Drain(system);
    u.first_request = false;
    SendPending(system);
  }
}

void WaitForAnswer(System& system) {
  UploadState& u = State(system);
  if (u.end_state >= 5) {
    BatchEndStep(system);
    return;
  }
  if (system.transfer.abort_request != 0) {
    system.transfer.abort_request = 0;
    Abort(system);
    return;
  }
  uint16_t byte = GetByte(system, 0);
  if (byte == kNoByte) {
    NoAnswer(system);
  } else {
    Answer(system, static_cast<uint8_t>(byte));
  }
}

void Next(System& system) {
  UploadState& u = State(system);
  u.can_seen = false;
  if (u.ymodem_phase == 1) {
    u.ymodem_phase = 2;
    u.data_size = 1024;
    u.crc = true;
    u.wait_for_c = !u.g_mode;
    u.retries = 0;
    if (system.slots.Open(slot::kTransfer, system.transfer.upload_name, 0) != 0) {
      FailureExit(system);
      return;
    }
    u.block_number = 0;
    u.send_request = 0;
    u.end_state = 0;
    RestartTimer(system, kFirstRequestSeconds);
    BuildAndGo(system);
    return;
  }
  u.wait_for_c = false;
  u.send_request = 2;
  u.retries = 0;
  u.check_decided = true;
  if (u.end_state == 0) {
    RestartTimer(system, kAnswerSeconds);
    BuildAndGo(system);
  } else if (u.end_state == 1) {
    BeginEndOfTransmission(system);
  } else {
    FinishFile(system);
  }
}

// --- Start ---

// The name without drive and directories, as typed.
const char* SentName(const char* name) {
  const char* base = name;
  for (const char* p = name; *p; ++p)
    if (*p == ':' || *p == '\\' || *p == '/') base = p + 1;
  return base;
}

void BuildBlockZeroData(UploadState& u, const char* name, uint64_t size, uint16_t date, uint16_t time) {
  std::memset(u.block0_data, 0, sizeof u.block0_data);
  char* out = reinterpret_cast<char*>(u.block0_data);
  const char* base = SentName(name);
  size_t length = std::strlen(base);
  if (length > 100) length = 100;
  std::memcpy(out, base, length);
  size_t at = length + 1;
  char digits[21];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + size % 10);
    size /= 10;
  } while (size != 0);
  while (n > 0) out[at++] = digits[--n];
  out[at++] = ' ';
  char octal[14];
  FileDateToOctal(date, time, octal);
  size_t octal_length = std::strlen(octal);
  std::memcpy(out + at, octal, octal_length);
}

// The request bytes drained at the start: the receiver that is already
// asking gets the first block at once.
bool DrainNotingStart(System& system, UploadState& u) {
  bool seen = false;
  for (uint16_t byte; (byte = GetByte(system, 0)) != kNoByte;) {
    if (u.g_mode) {
      seen = seen || byte == 'G';
    } else if (u.ymodem_phase != 0) {
      seen = seen || byte == 'C';
    } else if (byte == kNak || byte == 'C') {
      // The latest request tells the receiver's present mode.
      u.crc = byte == 'C';
      u.check_decided = true;
      seen = true;
    }
  }
  return seen;
}

bool ReadFileFacts(System& system, const char* name, uint64_t* size, uint16_t* date, uint16_t* time) {
  DosFiles& files = system.slots.files();
  int handle = files.Open(name, 0);
  if (handle < 0) return false;
  int64_t end = files.Seek(handle, 2, 0);
  bool dated = files.GetFileDateTime(handle, date, time);
  bool closed = files.Close(handle);
  if (end < 0 || !dated || !closed) return false;
  *size = static_cast<uint64_t>(end);
  return true;
}

}  // namespace

uint8_t StartBinaryUpload(System& system, uint8_t protocol, const char* name) {
  if (system.transfer.receive_running || system.transfer.send_running) return upload_start::kRefused;
  TransferIoScope io(system);
  UploadState& u = State(system);
  u = UploadState{};
  system.transfer.abort_request = 0;
  u.protocol = protocol >= 1 && protocol <= 5 ? protocol : 1;
  u.ymodem_phase = u.protocol >= 4 ? 1 : 0;
  u.g_mode = u.protocol == 5;
  u.crc = u.protocol != 1;
  u.data_size = u.protocol >= 3 ? 1024 : 128;
  std::strncpy(system.transfer.upload_name, name, sizeof system.transfer.upload_name - 1);
  system.transfer.upload_name[sizeof system.transfer.upload_name - 1] = '\0';
  HideCursor(system.screen);
  bool start_seen = DrainNotingStart(system, u);
  uint16_t date = 0, time = 0;
  if (HasWildcard(name) || !ReadFileFacts(system, name, &u.file_size, &date, &time)) {
    FailureExit(system);
    return upload_start::kFailed;
  }
  if (u.file_size >= (u.data_size == 1024 ? kLimit1K : kLimit128)) {
    FailureExit(system);
    return upload_start::kFailed;
  }
  u.total_blocks = static_cast<uint16_t>((u.file_size + u.data_size - 1) / u.data_size);
  if (u.ymodem_phase == 1) {
    ++u.total_blocks;
    BuildBlockZeroData(u, name, u.file_size, date, time);
    u.data_size = 128;
  } else if (system.slots.Open(slot::kTransfer, name, 0) != 0) {
    FailureExit(system);
    return upload_start::kFailed;
  }
  SetUpTransferLine(system);
  u.line_changed = true;
  // A "G" already heard is the first of the two YMODEM-G asks for.
  if (start_seen && u.g_mode) u.g_state = 1;
  u.send_request = start_seen ? 1 : 0;
  u.end_state = 0;
  u.block_number = 0;
  u.first_request = false;
  RestartTimer(system, kFirstRequestSeconds);
  BuildAndGo(system);
  return upload_start::kStarted;
}

void BinaryUploadStep(System& system) {
  UploadState& u = State(system);
  if (u.background == 0) return;
  TransferIoScope io(system);
  if (u.background == 2) {
    SendBlockBytes(system);
  } else {
    WaitForAnswer(system);
  }
}

bool UploadWantsTurn(const System& system) {
  const UploadState& u = system.transfer.upload;
  bool sending = u.background == 2 || (u.background != 0 && u.g_state == 3);
  return sending && system.serial.port[0].channel.transmit_count.load(std::memory_order_relaxed) < kRoomWaitAbove;
}

void EndUploadAtExit(System& system) {
  if (State(system).background == 0) return;
  TransferIoScope io(system);
  SendCanFourTimes(system);
  system.slots.Close(slot::kTransfer);
  // The CANs must leave before the port is uninstalled.
  for (int wait = 0; wait < 100 && system.serial.port[0].channel.transmit_count.load() != 0; ++wait)
    system.platform.clock.Sleep(std::chrono::milliseconds(10));
  EndUpload(system, true);
}

}  // namespace peliotre
