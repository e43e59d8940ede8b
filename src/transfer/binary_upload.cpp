#include "transfer/binary_upload.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/file_slots.h"
#include "common/key_codes.h"
#include "common/text_ops.h"
#include "core/system.h"
#include "platform/dos_files.h"
#include "screen/snapshot.h"
#include "screen/video.h"
#include "serial/uart.h"
#include "transfer/file_date.h"
#include "transfer/transfer_common.h"
#include "transfer/transfer_outcome.h"
#include "ui/choice_dialog.h"
#include "ui/file_list.h"

namespace peliotre {
namespace {

constexpr uint16_t kBytesPerStep = 100;
constexpr uint8_t kFirstRequestSeconds = 60;
constexpr uint8_t kAnswerSeconds = 12;
constexpr uint8_t kListenSeconds = 4;
// After the file's EOT a YMODEM receiver asks for the next file at once, a
// YMODEM-G one after about two seconds.
constexpr uint8_t kBatchEndSeconds = 5;
constexpr uint8_t kRetryLimit = 10;
// Files stay below 64 MiB in 1K blocks and 8 MiB in 128-byte blocks, so
// that the block count fits 16 bits.
constexpr uint64_t kLimit1K = 64ull << 20;
constexpr uint64_t kLimit128 = 8ull << 20;

TransferState& Transfer(System& system) { return system.transfer; }
TransferSendState& Send(System& system) { return system.transfer.send; }

uint16_t DataSize(const TransferState& t) { return BlockDataSize(t.block_mode); }

// What COM1's transmit ring takes below the room-wait mark.
uint16_t RingRoom(const System& system) {
  uint16_t count = system.serial.port[0].channel.transmit_count.load(std::memory_order_relaxed);
  return count < kRoomWaitAbove ? static_cast<uint16_t>(kRoomWaitAbove - count) : 0;
}

// The bytes the next step puts into the ring: the rest of the block on the
// line, at most a step's worth; a stream's next block starts with a whole
// step.
uint16_t NextStepBytes(const TransferState& t) {
  if (t.send.phase != SendPhase::kSendingBlock) return kBytesPerStep;
  return std::min<uint16_t>(static_cast<uint16_t>(t.send.block_length - t.bytes_in_buffer), kBytesPerStep);
}

bool RoomForNextStep(const System& system) { return RingRoom(system) >= NextStepBytes(system.transfer); }

// The loop sleeps until COM1's handler has drained the ring to the room of
// the next step. The second's turn is a fallback, for a line that stops or
// goes away meanwhile and so never makes that room.
void SleepUntilRoomForNextStep(System& system) {
  WakeOnTransmitRoom(system, 0, NextStepBytes(system.transfer));
  system.platform.clock.Want(Clock::Due::kNextSecond);
}

// Counts from now: the next change of the seconds value is the first second.
// The loop may sleep until then: a block handed over in this turn waits for
// its answer without a wake-up a hundredth later.
void RestartTimer(System& system, uint8_t seconds) {
  SecondCounter& timer = Transfer(system).timer;
  StartSecondCounter(timer, seconds);
  timer.last_seconds = system.platform.clock.TimeOfDay().second;
  system.platform.clock.Want(Clock::Due::kNextSecond);
}

// The send has ended: bit 1000h cleared, 0400h telling whether it failed.
void ClearSendBits(System& system, bool failed) {
  auto& word = system.options.status_word;
  word.fetch_and(static_cast<uint16_t>(~status_bit::kSendRunning));
  if (failed) word.fetch_or(status_bit::kSendFileFailed);
  else word.fetch_and(static_cast<uint16_t>(~status_bit::kSendFileFailed));
}

void MarkIdle(System& system) {
  Send(system).phase = SendPhase::kIdle;
  system.transfer.send_running = false;
}

// What the receiver said in the last four seconds is shown, so that a
// message from the remote side explains the failure.
// what: the step that failed; error: its errno, or -1 when what is the
// whole reason.
void FailureExit(System& system, const char* what, int error) {
  system.slots.Close(slot::kTransfer);
  if (error < 0) {
    std::snprintf(system.transfer.outcome.reason, sizeof system.transfer.outcome.reason, "%s", what);
  } else {
    FileErrorReason(system, what, error);
  }
  ListenToLine(system, kListenSeconds, true);
  ShowCursor(system.screen);
  RestoreTransferLine(system);
  MarkIdle(system);
  ClearSendBits(system, true);
  ReportTransferEnd(system, true, TransferResult::kFileError);
}

void EndUpload(System& system, TransferResult result) {
  TransferRoomWait(system);
  system.slots.Close(slot::kTransfer);
  RestoreTransferLine(system);
  MarkIdle(system);
  ClearSendBits(system, result != TransferResult::kDone);
  ReportTransferEnd(system, true, result);
}

void Abort(System& system, TransferResult result) {
  ListenToLine(system, kListenSeconds, false);
  SendCancel(system);
  EndUpload(system, result);
}

// --- Building blocks ---

uint8_t HeaderByte(uint16_t data_size) { return data_size == 1024 ? control::kStx : control::kSoh; }

void PutHeaderInto(uint8_t* block, uint16_t data_size, uint8_t number) {
  block[0] = HeaderByte(data_size);
  block[1] = number;
  block[2] = static_cast<uint8_t>(255 - number);
}

void PutHeader(System& system) {
  TransferState& t = Transfer(system);
  PutHeaderInto(t.block, DataSize(t), t.send.block_number);
}

CheckPut WantedCheck(const TransferSendState& s) { return s.crc ? CheckPut::kCrc : CheckPut::kChecksum; }

// The check value behind the data; returns the whole block's length.
uint16_t PutCheckInto(uint8_t* block, uint16_t data_size, CheckPut check) {
  const uint8_t* data = block + 3;
  uint16_t end = static_cast<uint16_t>(3 + data_size);
  if (check == CheckPut::kCrc) {
    uint16_t crc = BlockCrc(data, data_size);
    block[end] = static_cast<uint8_t>(crc >> 8);
    block[end + 1] = static_cast<uint8_t>(crc);
    return static_cast<uint16_t>(end + 2);
  }
  block[end] = BlockChecksum(data, data_size);
  return static_cast<uint16_t>(end + 1);
}

// Up to size bytes of the file, through the read buffer; false: a read
// failed (errno set). *got is below size only at the end of the file.
bool ReadFileBytes(System& system, uint8_t* out, uint16_t size, uint16_t* got) {
  SendReadBuffer& r = Send(system).read;
  *got = 0;
  while (*got < size) {
    if (r.at == r.end) {
      if (r.failed) {
        errno = r.error;
        return false;
      }
      if (r.ended) return true;
      unsigned n = system.slots.Read(slot::kTransfer, r.bytes, kSendReadBufferSize);
      if (system.slots.LastReadFailed()) {
        r.failed = true;
        r.error = errno;
        return false;
      }
      r.at = 0;
      r.end = static_cast<uint16_t>(n);
      if (n == 0) r.ended = true;
      continue;
    }
    uint16_t n = std::min<uint16_t>(static_cast<uint16_t>(size - *got), static_cast<uint16_t>(r.end - r.at));
    std::memcpy(out + *got, r.bytes + r.at, n);
    r.at = static_cast<uint16_t>(r.at + n);
    *got = static_cast<uint16_t>(*got + n);
  }
  return true;
}

enum class Built : uint8_t { kBlock, kFileEnded, kFailed };

// The data block numbered `number` from the file into `block`: header, data,
// zero padding for the last block. *data_bytes: how many came from the file.
Built FillDataBlock(System& system, uint8_t* block, uint8_t number, uint16_t* data_bytes) {
  uint16_t size = DataSize(Transfer(system));
  if (!ReadFileBytes(system, block + 3, size, data_bytes)) return Built::kFailed;
  if (*data_bytes == 0) return Built::kFileEnded;
  PutHeaderInto(block, size, number);
  std::memset(block + 3 + *data_bytes, 0, size - *data_bytes);
  return Built::kBlock;
}

// While the receiver judges the data block on the line, the next one is
// built beside it, so that an ACK finds it ready.
void BuildAhead(System& system) {
  TransferState& t = Transfer(system);
  TransferSendState& s = t.send;
  bool data_on_line = t.ymodem_phase != YmodemPhase::kBlockZero && !s.eot_instead_of_block;
  if (!data_on_line || s.end_state != EndState::kMoreData || s.ahead.state != Ahead::kNone) return;
  if (!system.slots.IsOpen(slot::kTransfer)) return;
  AheadBlock& a = s.ahead;
  switch (FillDataBlock(system, a.block, static_cast<uint8_t>(s.block_number + 1), &a.data_bytes)) {
    case Built::kFailed:
      a.state = Ahead::kReadFailed;
      a.error = errno;
      return;
    case Built::kFileEnded:
      a.state = Ahead::kFileEnded;
      return;
    case Built::kBlock:
      a.state = Ahead::kBlock;
      a.check = WantedCheck(s);
      a.length = PutCheckInto(a.block, DataSize(t), a.check);
      return;
  }
}

// The block built ahead becomes the block on the line, or the next block is
// read now when none was built ahead.
Built TakeNextDataBlock(System& system, uint16_t* data_bytes) {
  TransferState& t = Transfer(system);
  TransferSendState& s = t.send;
  AheadBlock& a = s.ahead;
  if (a.state == Ahead::kNone) {
    s.block_check = CheckPut::kNone;
    return FillDataBlock(system, t.block, static_cast<uint8_t>(s.block_number + 1), data_bytes);
  }
  Ahead state = a.state;
  a.state = Ahead::kNone;
  switch (state) {
    case Ahead::kReadFailed:
      errno = a.error;
      return Built::kFailed;
    case Ahead::kFileEnded:
      *data_bytes = 0;
      return Built::kFileEnded;
    case Ahead::kBlock:
    case Ahead::kNone:
      break;
  }
  std::memcpy(t.block, a.block, a.length);
  s.block_check = a.check;
  s.block_length = a.length;
  *data_bytes = a.data_bytes;
  return Built::kBlock;
}

// The next block's data from the file; the last block is padded with zeros.
Built BuildDataBlock(System& system) {
  TransferState& t = Transfer(system);
  uint16_t got = 0;
  Built built = TakeNextDataBlock(system, &got);
  if (built == Built::kFailed) return built;
  if (built == Built::kFileEnded) {
    system.slots.Close(slot::kTransfer);
    return built;
  }
  ++t.send.block_number;
  if (got < DataSize(t)) {
    system.slots.Close(slot::kTransfer);
    t.send.end_state = EndState::kLastBlockBuilt;
  }
  t.byte_count += DataSize(t);
  return Built::kBlock;
}

void BuildBlockZero(System& system) {
  TransferState& t = Transfer(system);
  t.send.block_number = 0;
  t.send.block_check = CheckPut::kNone;
  PutHeader(system);
  std::memcpy(t.block + 3, t.send.block0_data, sizeof t.send.block0_data);
}

// The check value goes on when the block goes out: an XMODEM receiver's
// first request may still change the check after the block was built.
void PutCheck(System& system) {
  TransferState& t = Transfer(system);
  TransferSendState& s = t.send;
  CheckPut wanted = WantedCheck(s);
  if (s.block_check == wanted) return;
  s.block_length = PutCheckInto(t.block, DataSize(t), wanted);
  s.block_check = wanted;
}

// --- Sending ---

// At most 100 bytes a step; the rest goes out in the next turns. The bytes
// go into COM1's transmit ring at once, no more than it holds below the
// room-wait mark: the paced send's delay per byte and its half-second room
// waits would leave a fast line idle between blocks. The transmitter gets
// them when the block is whole or the ring is at its mark, so that a fast
// device takes a block in one write, not one per step.
// A step whose bytes do not all fit waits for the room of a whole one, and
// the handler wakes the loop only then: a slow line frees its room a few
// bytes at a time, each of which would otherwise be a turn of its own, and a
// fast one has room again long before a timer would look.
void SendBlockBytes(System& system) {
  TransferState& t = Transfer(system);
  t.send.phase = SendPhase::kSendingBlock;
  uint16_t now = NextStepBytes(t);
  if (!PortPresent(system, 0) || PortStopped(system, 0)) {
    // The paced send loses bytes for such a port; so does the block, and
    // the receiver's silence ends the send.
    t.bytes_in_buffer = t.send.block_length;
  } else if (RingRoom(system) >= now) {
    t.bytes_in_buffer = static_cast<uint16_t>(t.bytes_in_buffer + QueueBytes(system, 0, t.block + t.bytes_in_buffer, now));
    t.send.queued_unsent = true;
  }
  if (t.bytes_in_buffer < t.send.block_length) {
    if (!RoomForNextStep(system)) {
      // The ring is at its mark: what it holds goes now.
      if (t.send.queued_unsent) HandOverQueued(system, 0);
      t.send.queued_unsent = false;
      if (!RoomForNextStep(system)) SleepUntilRoomForNextStep(system);
    }
    return;
  }
  t.send.queued_unsent = false;
  HandOverQueued(system, 0);
  RestartTimer(system, kAnswerSeconds);
  t.send.send_request = SendRequest::kWait;
  t.send.phase = SendPhase::kAwaitAnswer;
  // A stream's next block follows without an answer, once it has room.
  if (t.send.g_state == StreamState::kStreaming && !RoomForNextStep(system)) SleepUntilRoomForNextStep(system);
  BuildAhead(system);
}

void SendTheBlock(System& system) {
  TransferSendState& s = Send(system);
  s.first_request = false;
  s.wait_for_c = false;
  PutCheck(system);
  Transfer(system).bytes_in_buffer = 0;
  SendBlockBytes(system);
}

void BeginEndOfTransmission(System& system) {
  TransferState& t = Transfer(system);
  TransferSendState& s = t.send;
  s.eot_instead_of_block = false;
  s.first_request = false;
  s.wait_for_c = false;
  TransferSendByte(system, control::kEot);
  RestartTimer(system, kAnswerSeconds);
  s.end_state = EndState::kEotOnce;
  s.send_request = SendRequest::kWait;
  s.phase = SendPhase::kAwaitAnswer;
  if (t.g_mode) s.g_state = StreamState::kEotSent;
}

// What the receiver's request gets: the block, or the EOT in its place.
void SendPending(System& system) {
  if (Send(system).eot_instead_of_block) BeginEndOfTransmission(system);
  else SendTheBlock(system);
}

void StartRunning(System& system) {
  if (system.transfer.send_running) return;
  system.transfer.send_running = true;
  if (Send(system).phase == SendPhase::kIdle) Send(system).phase = SendPhase::kAwaitAnswer;
  system.options.status_word.fetch_or(status_bit::kSendRunning);
}

void AfterBuilding(System& system) {
  TransferState& t = Transfer(system);
  TransferSendState& s = t.send;
  StartRunning(system);
  if (s.send_request != SendRequest::kWait) {
    SendPending(system);
    return;
  }
  s.first_request = true;
  RestartTimer(system, t.timer.limit);
  s.phase = SendPhase::kAwaitAnswer;
  if (t.g_mode && s.g_state == StreamState::kSecondG) {
    s.g_state = StreamState::kStreaming;
    SendPending(system);
  }
}

// Builds the next block (or finds the end of the file) and goes on with it.
void BuildAndGo(System& system) {
  TransferState& t = Transfer(system);
  if (t.ymodem_phase == YmodemPhase::kBlockZero) {
    BuildBlockZero(system);
    ++t.blocks;
    AfterBuilding(system);
    return;
  }
  switch (BuildDataBlock(system)) {
    case Built::kFailed:
      FailureExit(system, "read error", errno);
      return;
    case Built::kFileEnded:
      t.send.eot_instead_of_block = true;
      AfterBuilding(system);
      return;
    case Built::kBlock:
      ++t.blocks;
      AfterBuilding(system);
      return;
  }
}

// --- The end of a YMODEM batch ---

void SendEmptyBlockZero(System& system) {
  TransferState& t = Transfer(system);
  t.block_mode = BlockMode::kCrc128;
  t.send.crc = true;
  t.send.block_number = 0;
  t.send.block_check = CheckPut::kNone;
  PutHeader(system);
  std::memset(t.block + 3, 0, 128);
  PutCheck(system);
  PutBytes(system, 0, t.block, t.send.block_length);
  t.send.end_state = EndState::kBatchEndSent;
  RestartTimer(system, kBatchEndSeconds);
}

// The file went through. A YMODEM receiver then asks for the next file and
// gets the empty block 0 that ends the batch; one that stays silent or says
// something else ends the send just as well.
void FinishFile(System& system) {
  TransferState& t = Transfer(system);
  if (t.ymodem_phase == YmodemPhase::kXmodem) {
    EndUpload(system, TransferResult::kDone);
    return;
  }
  t.send.end_state = EndState::kBatchEndWait;
  t.send.phase = SendPhase::kAwaitAnswer;
  RestartTimer(system, kBatchEndSeconds);
}

void BatchEndStep(System& system) {
  TransferState& t = Transfer(system);
  if (t.abort_request != 0) {
    t.abort_request = 0;
    EndUpload(system, TransferResult::kDone);
    return;
  }
  uint16_t byte = TransferGetByte(system);
  if (byte == kNoByte) {
    if (PollSecondCounter(t.timer, system.platform.clock).expired) EndUpload(system, TransferResult::kDone);
    return;
  }
  bool request = byte == control::kCrcRequest || byte == control::kStreamRequest;
  if (t.send.end_state == EndState::kBatchEndWait && request) {
    SendEmptyBlockZero(system);
    return;
  }
  if (t.send.end_state == EndState::kBatchEndSent || byte == control::kCan) EndUpload(system, TransferResult::kDone);
}

// --- Answers ---

void Next(System& system);

void Retry(System& system, bool timed_out) {
  TransferState& t = Transfer(system);
  TransferSendState& s = t.send;
  if (t.retries == kRetryLimit) {
    Abort(system, timed_out ? TransferResult::kTimeOut : TransferResult::kTooManyErrors);
    return;
  }
  if (s.first_request) {
    s.first_request = false;  // the first request for a block is not a retry
  } else {
    ++t.retries;
  }
  if (s.end_state >= EndState::kEotOnce) {
    if (s.end_state == EndState::kEotThrice) {
      EndUpload(system, TransferResult::kDone);
      return;
    }
    TransferSendByte(system, control::kEot);
    s.end_state = s.end_state == EndState::kEotOnce ? EndState::kEotTwice : EndState::kEotThrice;
    RestartTimer(system, kAnswerSeconds);
    s.send_request = SendRequest::kWait;
    return;
  }
  SendPending(system);
}

void UseCheck(System& system, bool crc) {
  TransferState& t = Transfer(system);
  t.send.crc = crc;
  if (t.block_mode != BlockMode::kCrc1024) t.block_mode = crc ? BlockMode::kCrc128 : BlockMode::kChecksum128;
}

// An XMODEM receiver's first request says which check it wants.
void DecideCheck(System& system, uint8_t byte) {
  TransferState& t = Transfer(system);
  if (t.ymodem_phase != YmodemPhase::kXmodem || t.send.check_decided) return;
  if (byte != control::kNak && byte != control::kCrcRequest) return;
  UseCheck(system, byte == control::kCrcRequest);
  t.send.check_decided = true;
}

void OtherAnswer(System& system, uint8_t byte) {
  DecideCheck(system, byte);
  if (Transfer(system).ymodem_phase != YmodemPhase::kData) Beep(system.screen);
  Drain(system);
  Retry(system, false);
}

void StreamAnswer(System& system, uint8_t byte) {
  TransferState& t = Transfer(system);
  TransferSendState& s = t.send;
  if (s.g_state >= StreamState::kStreaming || byte != control::kStreamRequest) return;
  if (s.g_state == StreamState::kNothing) {
    s.g_state = StreamState::kFirstG;
    SendPending(system);
  } else if (t.ymodem_phase == YmodemPhase::kData && s.first_request) {
    // Block 0 was acknowledged with an ACK: this "G" starts the stream.
    s.g_state = StreamState::kStreaming;
    SendPending(system);
  } else {
    s.g_state = StreamState::kSecondG;
    Next(system);
  }
}

void Ack(System& system) {
  TransferState& t = Transfer(system);
  // An ACK for a block not sent yet acknowledges nothing.
  if (t.send.first_request) return;
  if (t.g_mode && t.send.g_state == StreamState::kEotSent) {
    FinishFile(system);
    return;
  }
  Next(system);
}

void Answer(System& system, uint8_t byte) {
  TransferState& t = Transfer(system);
  TransferSendState& s = t.send;
  if (s.can_seen) {
    s.can_seen = false;
    if (byte == control::kCan) {
      Abort(system, TransferResult::kCancelledByPeer);
      return;
    }
  }
  if (byte == control::kAck) {
    Ack(system);
  } else if (byte == control::kCan) {
    s.can_seen = true;  // one CAN alone may be noise on the line
  } else if (t.g_mode) {
    StreamAnswer(system, byte);
  } else {
    OtherAnswer(system, byte);
  }
}

void NoAnswer(System& system) {
  TransferState& t = Transfer(system);
  TransferSendState& s = t.send;
  if (s.g_state == StreamState::kStreaming) {
    Next(system);  // streaming: no answer is the answer
    return;
  }
  SecondPoll poll = PollSecondCounter(t.timer, system.platform.clock);
  if (poll.expired) {
    // A sent block without an answer counts as refused and goes out again;
    // a receiver that never asked, or never answered the EOT, ends the send.
    bool block_out = !s.first_request && s.end_state < EndState::kEotOnce;
    if (block_out && !t.g_mode) {
      if (t.ymodem_phase != YmodemPhase::kData) Beep(system.screen);
      Retry(system, true);
    } else {
      Abort(system, TransferResult::kTimeOut);
    }
    return;
  }
  if (s.wait_for_c && s.first_request && poll.four_seconds) {
    Drain(system);
    SendPending(system);  // as if the "C" had come
  }
}

void WaitForAnswer(System& system) {
  TransferState& t = Transfer(system);
  if (t.send.end_state >= EndState::kBatchEndWait) {
    BatchEndStep(system);
    return;
  }
  if (t.abort_request != 0) {
    t.abort_request = 0;
    Abort(system, TransferResult::kCancelled);
    return;
  }
  uint16_t byte = TransferGetByte(system);
  if (byte == kNoByte) {
    NoAnswer(system);
  } else {
    Answer(system, static_cast<uint8_t>(byte));
  }
}

void Next(System& system) {
  TransferState& t = Transfer(system);
  TransferSendState& s = t.send;
  s.can_seen = false;
  s.check_decided = true;
  if (t.ymodem_phase == YmodemPhase::kBlockZero) {
    // Block 0 was acknowledged: the data follows in 1K blocks.
    t.ymodem_phase = YmodemPhase::kData;
    t.block_mode = BlockMode::kCrc1024;
    s.wait_for_c = !t.g_mode;
    t.retries = 0;
    errno = 0;
    if (system.slots.Open(slot::kTransfer, t.file_name, 0) != 0) {
      FailureExit(system, "cannot open", errno);
      return;
    }
    s.block_number = 0;
    s.send_request = SendRequest::kWait;
    s.end_state = EndState::kMoreData;
    RestartTimer(system, kFirstRequestSeconds);
    BuildAndGo(system);
    return;
  }
  s.wait_for_c = false;
  s.send_request = SendRequest::kAtOnce;
  t.retries = 0;
  if (s.end_state == EndState::kMoreData) {
    RestartTimer(system, kAnswerSeconds);
    BuildAndGo(system);
  } else if (s.end_state == EndState::kLastBlockBuilt) {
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

// Name, NUL, size in decimal, one space, the octal date, NUL, zeros.
void BuildBlockZeroData(System& system, uint16_t date, uint16_t time) {
  TransferState& t = Transfer(system);
  uint8_t* out = t.send.block0_data;
  std::memset(out, 0, sizeof t.send.block0_data);
  const char* base = SentName(t.file_name);
  size_t at = std::strlen(base);
  std::memcpy(out, base, at);
  ++at;
  at += DecimalText(t.send.file_size, 1, out + at);
  out[at++] = ' ';
  char octal[kOctalDigits + 1];
  FileDateToOctal(date, time, octal);
  std::memcpy(out + at, octal, std::strlen(octal));
}

// The requests drained at the start: a receiver that is already asking gets
// the first block at once. In XMODEM the latest request tells the check the
// receiver now wants.
bool DrainNotingStart(System& system) {
  TransferState& t = Transfer(system);
  bool seen = false;
  for (uint16_t byte; (byte = TransferGetByte(system)) != kNoByte;) {
    if (t.g_mode) {
      seen = seen || byte == control::kStreamRequest;
    } else if (t.ymodem_phase != YmodemPhase::kXmodem) {
      seen = seen || byte == control::kCrcRequest;
    } else if (byte == control::kNak || byte == control::kCrcRequest) {
      UseCheck(system, byte == control::kCrcRequest);
      t.send.check_decided = true;
      seen = true;
    }
  }
  return seen;
}

// Size (in 64 bits, before any limit), date and time of the file.
bool ReadFileFacts(System& system, const char* name, uint16_t* date, uint16_t* time) {
  DosFiles& files = system.slots.files();
  int handle = files.Open(name, 0);
  if (handle < 0) return false;
  int64_t end = files.Seek(handle, 2, 0);
  bool dated = files.GetFileDateTime(handle, date, time);
  bool closed = files.Close(handle);
  if (end < 0 || !dated || !closed) return false;
  Send(system).file_size = static_cast<uint64_t>(end);
  return true;
}

// A number outside 1..5 means 1.
ProtocolChoice ChoiceOf(uint8_t number) {
  return number >= 1 && number <= 5 ? static_cast<ProtocolChoice>(number) : ProtocolChoice::kXmodemChecksum;
}

void ClearForStart(System& system, ProtocolChoice protocol, const char* name) {
  TransferState& t = Transfer(system);
  t = TransferState{};
  t.protocol = protocol;
  t.ymodem_phase = IsYmodem(protocol) ? YmodemPhase::kBlockZero : YmodemPhase::kXmodem;
  t.g_mode = IsGMode(protocol);
  t.block_mode = DataBlockMode(protocol);
  t.send.crc = protocol != ProtocolChoice::kXmodemChecksum;
  std::strncpy(t.file_name, name, kTransferNameCapacity);
  t.file_name[kTransferNameCapacity] = '\0';
  NoteTransferName(system, t.file_name);
}

}  // namespace

UploadStart StartBinaryUpload(System& system, uint8_t protocol, const char* name) {
  if (system.transfer.Runs()) return UploadStart::kRefused;
  ClearForStart(system, ChoiceOf(protocol), name);
  TransferState& t = Transfer(system);
  TransferSendState& s = t.send;
  HideCursor(system.screen);
  bool start_seen = DrainNotingStart(system);
  uint16_t date = 0, time = 0;
  errno = 0;
  if (HasWildcard(t.file_name)) {
    FailureExit(system, "wildcard in the name", -1);
    return UploadStart::kFailed;
  }
  if (!ReadFileFacts(system, t.file_name, &date, &time)) {
    FailureExit(system, "cannot open", errno);
    return UploadStart::kFailed;
  }
  if (s.file_size >= (DataSize(t) == 1024 ? kLimit1K : kLimit128)) {
    FailureExit(system, "too large for the protocol", -1);
    return UploadStart::kFailed;
  }
  s.total_blocks = static_cast<uint16_t>((s.file_size + DataSize(t) - 1) / DataSize(t));
  if (t.ymodem_phase == YmodemPhase::kBlockZero) {
    ++s.total_blocks;
    BuildBlockZeroData(system, date, time);
    t.block_mode = BlockMode::kCrc128;
  } else if (system.slots.Open(slot::kTransfer, t.file_name, 0) != 0) {
    FailureExit(system, "cannot open", errno);
    return UploadStart::kFailed;
  }
  SetUpTransferLine(system);
  // A "G" heard already is the first of the two a YMODEM-G receiver sends.
  if (start_seen && t.g_mode) s.g_state = StreamState::kFirstG;
  s.send_request = start_seen ? SendRequest::kAsked : SendRequest::kWait;
  RestartTimer(system, kFirstRequestSeconds);
  BuildAndGo(system);
  return UploadStart::kStarted;
}

void BinaryUploadStep(System& system) {
  TransferSendState& s = Send(system);
  if (s.phase == SendPhase::kSendingBlock) {
    SendBlockBytes(system);
  } else if (s.phase == SendPhase::kAwaitAnswer) {
    WaitForAnswer(system);
  }
}

bool UploadWantsTurn(const System& system) {
  const TransferSendState& s = system.transfer.send;
  bool streaming = s.phase != SendPhase::kIdle && s.g_state == StreamState::kStreaming;
  bool sending = s.phase == SendPhase::kSendingBlock || streaming;
  return system.transfer.send_running && sending && RoomForNextStep(system);
}

void StopUploadAtExit(System& system) {
  if (!system.transfer.send_running) return;
  SendCancel(system);
  system.slots.Close(slot::kTransfer);
  // The CANs leave before the port is uninstalled.
  for (int wait = 0; wait < 100 && system.serial.port[0].channel.transmit_count.load() != 0; ++wait)
    system.platform.clock.Sleep(std::chrono::milliseconds(10));
  EndUpload(system, TransferResult::kStoppedAtExit);
}

}  // namespace peliotre
