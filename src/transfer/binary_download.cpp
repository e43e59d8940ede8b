// The receive is a state machine over the bytes of COM1, stepped once per
// main-loop turn: a burst of polls, then the block evaluated once the line
// has gone quiet after it (in YMODEM-G as soon as it is whole).
#include "transfer/binary_download.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/file_slots.h"
#include "common/text_ops.h"
#include "core/system.h"
#include "screen/video.h"
#include "serial/uart.h"
#include "transfer/file_date.h"
#include "transfer/transfer_common.h"
#include "transfer/transfer_outcome.h"
#include "ui/modal_wait.h"

namespace peliotre {
namespace {

constexpr uint8_t kBurstPolls = 255;
constexpr uint8_t kSilenceSeconds = 7;
constexpr uint8_t kRetryLimit = 10;
constexpr uint8_t kDuplicateLimit = 10;
constexpr unsigned kNameLimit = 57;  // a block-0 name this long or longer is refused
constexpr uint8_t kFailureListenSeconds = 4;

// How a receive ends: normally, by the sender (its CAN, which needs no
// answer), or for a reason of our own, which the sender hears as CAN.
enum class Ending : uint8_t { kNormal, kBySender, kOurs };

Ending EndingOf(TransferResult result) {
  if (result == TransferResult::kDone) return Ending::kNormal;
  return result == TransferResult::kCancelledByPeer ? Ending::kBySender : Ending::kOurs;
}

TransferState& State(System& system) { return system.transfer; }

// The silence counts from now; until its next second the loop may sleep.
void RestartTimer(System& system) {
  SecondCounter& timer = State(system).timer;
  timer.last_seconds = system.platform.clock.TimeOfDay().second;
  StartSecondCounter(timer, kSilenceSeconds);
  system.platform.clock.Want(Clock::Due::kNextSecond);
}

void EmptyBuffer(System& system) { State(system).bytes_in_buffer = 0; }

bool CrcMode(const TransferState& t) { return t.block_mode != BlockMode::kChecksum128; }

// The request that opens a receive and follows a time-out before any block.
void SendOpeningRequest(System& system) {
  TransferState& t = State(system);
  Drain(system);
  if (t.g_mode) {
    TransferAnswer(system, control::kStreamRequest);
  } else if (CrcMode(t)) {
    TransferAnswer(system, control::kCrcRequest);
  } else {
    TransferAnswer(system, control::kNak);
  }
}

void CloseTransferFile(System& system) {
  TransferState& t = State(system);
  if (!t.file_open) return;
  system.slots.Close(slot::kTransfer);
  t.file_open = false;
}

// A file that never got a byte goes, and the file it replaced comes back,
// so that failed downloads in a row never destroy the original.
void UndoUnwrittenFile(System& system) {
  TransferState& t = State(system);
  if (t.data_written || t.file_name[0] == '\0') return;
  CloseTransferFile(system);
  system.slots.Delete(t.file_name);
  if (t.backup_made) system.platform.files.Rename(t.backup_name, t.file_name);
  t.backup_made = false;
}

// The file that was there before stays as its backup: said in the notice.
void NoteBackup(TransferState& t) {
  if (!t.backup_made) return;
  t.outcome.backup_kept = true;
  std::memcpy(t.outcome.backup_name, t.backup_name, sizeof t.outcome.backup_name);
}

// Block 0's date belongs to the whole file: one that ended short keeps the
// time it was written, so that a cut file cannot pass for the original.
void DateWholeFile(System& system) {
  TransferState& t = State(system);
  if (t.date_text[0] == '\0' || !t.file_open || t.byte_count < t.announced_size) return;
  OctalToFileDate(system, t.date_text);
}

// Dates (when block 0 gave a usable date) and closes the file of a YMODEM
// batch; in YMODEM-G a file with a data error is deleted.
void FinishYmodemFile(System& system) {
  TransferState& t = State(system);
  if (!t.file_open) return;
  if (!t.delete_at_end) DateWholeFile(system);
  CloseTransferFile(system);
  if (t.delete_at_end) system.slots.Delete(t.file_name);
  if (!t.delete_at_end) {
    NoteBackup(t);
    if (!t.no_size && t.byte_count < t.announced_size) t.outcome.ended_short = true;
    ++t.outcome.files;
    t.outcome.bytes += t.byte_count;
    t.outcome.blocks = static_cast<uint16_t>(t.outcome.blocks + t.blocks);
  }
  // A finished file is never undone by a later failure, empty or not.
  t.data_written = true;
  t.backup_made = false;
}

// The receive is over: COM1's bytes wake the main loop one by one again.
void MarkReceiveOver(System& system) {
  system.options.status_word.fetch_and(static_cast<uint16_t>(~status_bit::kReceiveRunning));
  State(system).receive_running = false;
  WakeOnReceivedCount(system, 0, 0);
}

void EndReceive(System& system, TransferResult result) {
  TransferState& t = State(system);
  Ending ending = EndingOf(result);
  if (ending == Ending::kOurs) SendCancel(system);
  TransferRoomWait(system);
  RestoreTransferLine(system);
  if (ending != Ending::kNormal) UndoUnwrittenFile(system);
  if (t.ymodem_phase == YmodemPhase::kData) DateWholeFile(system);
  CloseTransferFile(system);
  auto& status = system.options.status_word;
  if (ending == Ending::kNormal) {
    status.fetch_and(static_cast<uint16_t>(~status_bit::kReceiveFileFailed));
  } else {
    status.fetch_or(status_bit::kReceiveFileFailed);
  }
  MarkReceiveOver(system);
  NoteBackup(t);
  ReportTransferEnd(system, false, result);
}

// No usable target file: the reason is in the outcome.
void FailureExit(System& system) {
  TransferState& t = State(system);
  if (t.line_changed) SendCancel(system);  // the sender has been asked for blocks
  ListenToLine(system, kFailureListenSeconds, true);
  ShowCursor(system.screen);
  RestoreTransferLine(system);
  CloseTransferFile(system);
  auto& status = system.options.status_word;
  status.fetch_or(status_bit::kReceiveFileFailed);
  MarkReceiveOver(system);
  ReportTransferEnd(system, false, TransferResult::kFileError);
}

// The backup of an existing file: its base name (kept whole) with HBK, in
// the same directory.
void BackupNameOf(const char* name, char* backup) {
  const char* base = name;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  size_t n = static_cast<size_t>(base - name);
  std::memcpy(backup, name, n);
  for (const char* p = base; *p && *p != '.'; ++p) backup[n++] = *p;
  std::memcpy(backup + n, ".HBK", 5);
}

bool RefuseTarget(System& system, const char* reason) {
  std::snprintf(system.transfer.outcome.reason, sizeof system.transfer.outcome.reason, "%s", reason);
  return false;
}

bool FileFailure(System& system, const char* what) {
  FileErrorReason(system, what, errno);
  return false;
}

// false: the failure exit follows.
bool PrepareTargetFile(System& system, const char* name) {
  TransferState& t = State(system);
  DosFiles& files = system.platform.files;
  NoteTransferName(system, name);
  if (HasWildcard(name)) return RefuseTarget(system, "wildcard in the name");
  std::strncpy(t.file_name, name, kTransferNameCapacity);
  t.file_name[kTransferNameCapacity] = '\0';
  t.backup_made = false;
  t.data_written = false;
  // The backup by renaming is for a file: a directory (or a device) of the
  // name is never moved aside.
  if (files.Exists(name) && !files.IsRegularFile(name)) return RefuseTarget(system, "not a plain file");
  if (files.Exists(name)) {
    BackupNameOf(name, t.backup_name);
    // A file that already has the backup's name is simply replaced.
    if (files.HostPath(t.backup_name) != files.HostPath(name)) {
      errno = 0;
      if (files.Exists(t.backup_name) && !files.Delete(t.backup_name))
        return FileFailure(system, "cannot delete the old backup");
      if (!files.Rename(name, t.backup_name)) return FileFailure(system, "cannot rename to the backup");
      t.backup_made = true;
    }
  }
  errno = 0;
  if (system.slots.Create(slot::kTransfer, name, 0) != 0) return FileFailure(system, "cannot create");
  t.file_open = true;
  return true;
}

// Reads the decimal size after the name; false: no usable size.
bool ReadSize(TransferState& t, const uint8_t* field, const uint8_t* end, const uint8_t** after) {
  const uint8_t* p = field;
  while (p < end && *p >= '0') ++p;
  *after = p;
  size_t n = static_cast<size_t>(p - field);
  if (p == end || n == 0 || n > kSizeTextCapacity) return false;
  uint64_t value = 0;
  for (size_t i = 0; i < n; ++i) {
    if (field[i] > '9') return false;
    value = value * 10 + (field[i] - '0');
  }
  if (value > UINT32_MAX) return false;
  std::memcpy(t.size_text, field, n);
  t.size_text[n] = '\0';
  t.announced_size = static_cast<uint32_t>(value);
  return true;
}

// The octal date after the size; an unusable date leaves date text empty.
void ReadDate(TransferState& t, const uint8_t* field, const uint8_t* end) {
  const uint8_t* p = field;
  while (p < end && *p >= '0') ++p;
  size_t n = static_cast<size_t>(p - field);
  if (p == end || n == 0 || n > kDateTextCapacity) return;
  for (size_t i = 0; i < n; ++i)
    if (field[i] > '7') return;
  std::memcpy(t.date_text, field, n);
  t.date_text[n] = '\0';
}

enum class BlockZero : uint8_t { kFile, kBatchEnd, kRefused };

BlockZero ReadBlockZero(System& system, char* name) {
  TransferState& t = State(system);
  const uint8_t* data = t.block + 3;
  const uint8_t* end = data + BlockDataSize(t.block_mode);
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, static_cast<size_t>(end - data)));
  if (nul == data) return BlockZero::kBatchEnd;
  if (!nul || nul - data >= static_cast<long>(kNameLimit)) return BlockZero::kRefused;
  if (!UsableReceivedName(reinterpret_cast<const char*>(data), name, kTransferNameCapacity + 1))
    return BlockZero::kRefused;
  t.size_text[0] = t.date_text[0] = '\0';
  t.announced_size = 0;
  const uint8_t* after = nullptr;
  t.no_size = !ReadSize(t, nul + 1, end, &after);
  if (!t.no_size && *after != 0) ReadDate(t, after + 1, end);
  return BlockZero::kFile;
}

// Counters of one file cleared; YMODEM waits for the next block 0.
void AwaitBlockZero(System& system) {
  TransferState& t = State(system);
  t.ymodem_phase = YmodemPhase::kBlockZero;
  t.block_mode = BlockMode::kCrc128;
  t.expected_block = 0;
  t.block_seen = false;
  t.retries = t.duplicates = 0;
  t.blocks = 0;
  t.byte_count = 0;
  t.delete_at_end = t.no_size = t.last_block = false;
  t.size_text[0] = t.date_text[0] = '\0';
  t.state_text[0] = '\0';
  EmptyBuffer(system);
  RestartTimer(system);
}

// EOT as the first byte of a block: acknowledged; XMODEM ends, YMODEM asks
// for the next file of the batch.
void HandleEndOfFile(System& system) {
  TransferState& t = State(system);
  TransferAnswer(system, control::kAck);
  if (t.ymodem_phase == YmodemPhase::kBlockZero) return;  // a repeat of the last file's EOT, whose ACK was lost
  if (t.ymodem_phase == YmodemPhase::kXmodem) return EndReceive(system, TransferResult::kDone);
  FinishYmodemFile(system);
  AwaitBlockZero(system);
  if (!t.g_mode) {
    SendOpeningRequest(system);
    return;
  }
  TickPause(system.platform.clock);
  TickPause(system.platform.clock);
  // A streaming sender may not wait for the request: what came during the
  // pauses is its next block 0 (or the batch end) and is kept.
  TransferAnswer(system, control::kStreamRequest);
}

void HandleTimeoutOrBadBlock(System& system, bool timed_out) {
  TransferState& t = State(system);
  if (t.abort_pending) return EndReceive(system, TransferResult::kCancelled);
  if (t.g_mode) return EndReceive(system, TransferResult::kTimeOut);
  if (t.bytes_in_buffer >= 2 && t.block[0] == control::kCan && t.block[1] == control::kCan) {
    EndReceive(system, TransferResult::kCancelledByPeer);
    return;
  }
  if (t.retries == kRetryLimit) {
    EndReceive(system, timed_out ? TransferResult::kTimeOut : TransferResult::kTooManyErrors);
    return;
  }
  ++t.retries;
  Beep(system.screen);
  if (!t.block_seen) {
    SendOpeningRequest(system);
  } else {
    Drain(system);
    TransferAnswer(system, control::kNak);
  }
  EmptyBuffer(system);
  RestartTimer(system);
}

// YMODEM-G has no retries: a bad data block is written all the same and the
// file is deleted at its EOT. false: the receive has ended.
bool DataError(System& system) {
  TransferState& t = State(system);
  ShowDataError(system);
  if (t.ymodem_phase == YmodemPhase::kBlockZero) {
    EndReceive(system, TransferResult::kDataError);
    return false;
  }
  t.delete_at_end = true;
  return true;
}

// The sender's name as it came (up to its NUL), for the notice.
void NoteRefusedName(System& system) {
  const uint8_t* data = State(system).block + 3;
  char raw[kTransferNameCapacity + 1];
  size_t n = 0;
  for (; n < kTransferNameCapacity && data[n] != 0; ++n) raw[n] = static_cast<char>(data[n]);
  raw[n] = '\0';
  NoteTransferName(system, raw);
}

void AcceptBlockZero(System& system) {
  TransferState& t = State(system);
  char name[kTransferNameCapacity + 1];
  BlockZero kind = ReadBlockZero(system, name);
  if (kind != BlockZero::kFile) {
    if (kind == BlockZero::kBatchEnd) TransferAnswer(system, control::kAck);
    if (kind == BlockZero::kRefused) NoteRefusedName(system);
    EndReceive(system, kind == BlockZero::kBatchEnd ? TransferResult::kDone : TransferResult::kNameRefused);
    return;
  }
  if (!t.no_size) ShowTransferSize(system);
  t.block_mode = BlockMode::kCrc1024;
  t.ymodem_phase = YmodemPhase::kData;
  if (!PrepareTargetFile(system, name)) {
    FailureExit(system);
    return;
  }
  t.expected_block = 1;
  t.retries = 0;
  Drain(system);
  if (!t.g_mode) TransferAnswer(system, control::kAck);
  TransferAnswer(system, t.g_mode ? control::kStreamRequest : control::kCrcRequest);
  EmptyBuffer(system);
  RestartTimer(system);
}

// A short write is tried again for the rest, so that a full disk is told
// by its reason.
bool WriteWhole(System& system, const uint8_t* data, uint32_t count) {
  uint32_t put = 0;
  errno = 0;
  while (put < count) {
    unsigned n = system.slots.Write(slot::kTransfer, data + put, count - put);
    if (n == 0) {
      FileErrorReason(system, "write error", errno);
      return false;
    }
    put += n;
  }
  return true;
}

void AcceptDataBlock(System& system) {
  TransferState& t = State(system);
  uint16_t size = BlockDataSize(t.block_mode);
  uint32_t count = size;
  if (t.ymodem_phase == YmodemPhase::kData && !t.no_size) {
    uint32_t left = t.announced_size > t.byte_count ? t.announced_size - t.byte_count : 0;
    if (left == 0) {
      EndReceive(system, TransferResult::kTooMuchData);
      return;
    }
    if (left <= count) {
      count = left;
      t.last_block = true;
    }
  }
  if (!WriteWhole(system, t.block + 3, count)) {
    EndReceive(system, TransferResult::kFileError);
    return;
  }
  t.data_written = true;
  t.byte_count += count;
  ++t.expected_block;
  ++t.blocks;
  t.retries = 0;
  t.duplicates = 0;
  if (!t.g_mode) {
    Drain(system);
    TransferAnswer(system, control::kAck);
  }
  // Bytes of the next block that came behind a whole YMODEM-G block stay.
  uint16_t whole = WholeBlockSize(t.block_mode);
  uint16_t rest = t.g_mode && t.bytes_in_buffer > whole ? static_cast<uint16_t>(t.bytes_in_buffer - whole) : 0;
  if (rest) std::memmove(t.block, t.block + whole, rest);
  t.bytes_in_buffer = rest;
  RestartTimer(system);
}

bool CheckValueMatches(const TransferState& t) {
  uint16_t size = BlockDataSize(t.block_mode);
  const uint8_t* data = t.block + 3;
  if (t.block_mode == BlockMode::kChecksum128) return BlockChecksum(data, size) == data[size];
  uint16_t crc = BlockCrc(data, size);
  return data[size] == (crc >> 8) && data[size + 1] == (crc & 0xFF);
}

void EvaluateBlock(System& system) {
  TransferState& t = State(system);
  if (t.abort_pending) return EndReceive(system, TransferResult::kCancelled);
  t.block_seen = true;
  bool error = !((t.block[0] == control::kSoh || t.block[0] == control::kStx) &&
                 t.block[2] == static_cast<uint8_t>(255 - t.block[1]));
  if (!error && t.block[1] != t.expected_block) {
    if (t.g_mode) {
      error = true;
    } else if (t.block[1] == static_cast<uint8_t>(t.expected_block - 1)) {
      if (t.duplicates == kDuplicateLimit) return EndReceive(system, TransferResult::kTooManyErrors);
      TransferAnswer(system, control::kAck);
      ++t.duplicates;
      EmptyBuffer(system);
      RestartTimer(system);
      return;
    } else {
      return EndReceive(system, TransferResult::kOutOfSequence);
    }
  }
  if (!error && !CheckValueMatches(t)) error = true;
  if (error) {
    if (!t.g_mode) return HandleTimeoutOrBadBlock(system, false);
    if (!DataError(system)) return;
  }
  if (t.ymodem_phase == YmodemPhase::kBlockZero) return AcceptBlockZero(system);
  AcceptDataBlock(system);
}

// A byte as the first of a block; false when it ended the block (EOT).
bool FirstByteOfBlock(System& system, uint8_t byte) {
  TransferState& t = State(system);
  if (byte == control::kEot) {
    HandleEndOfFile(system);
    return false;
  }
  if (CrcMode(t)) t.block_mode = byte == control::kSoh ? BlockMode::kCrc128 : BlockMode::kCrc1024;
  return true;
}

bool WholeBlockHeld(const TransferState& t) { return t.bytes_in_buffer >= WholeBlockSize(t.block_mode); }

// Below 20h or 7Fh: ESC, BEL, CR and LF have no place in a file name. Bytes
// from 80h up stay (Shift-JIS names).
bool HasControlByte(char c) {
  uint8_t byte = static_cast<uint8_t>(c);
  return byte < 0x20 || byte == 0x7F;
}

// The files read at start-up: a sender must not plant the next start's
// program or settings.
bool IsStartupFileName(const char* base) {
  static constexpr const char* kStartupFiles[] = {"AUTOEXEC.PRG", "AUTOEXEC.IMG", "HPRI", "ED12"};
  for (const char* startup : kStartupFiles) {
    const char* a = base;
    const char* b = startup;
    while (*a && UpperCaseLetter(static_cast<uint8_t>(*a)) == static_cast<uint8_t>(*b)) ++a, ++b;
    if (*a == '\0' && *b == '\0') return true;
  }
  return false;
}

bool StreamBlockHeld(const TransferState& t) {
  return t.g_mode && t.ymodem_phase == YmodemPhase::kData && WholeBlockHeld(t);
}

}  // namespace

bool UsableReceivedName(const char* received, char* name, unsigned capacity) {
  const char* base = received;
  for (const char* p = received; *p; ++p) {
    if (HasControlByte(*p)) return false;
    if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
  }
  size_t n = std::strlen(base);
  if (n == 0 || n >= capacity || std::strcmp(base, ".") == 0 || std::strcmp(base, "..") == 0) return false;
  if (IsStartupFileName(base)) return false;
  std::memcpy(name, base, n + 1);
  return true;
}

DownloadStart StartBinaryDownload(System& system, ProtocolChoice protocol, const char* name) {
  TransferState& t = State(system);
  TransferSendState send = t.send;
  t = TransferState{};
  t.send = send;
  t.protocol = protocol;
  if (IsYmodem(protocol)) t.ymodem_phase = YmodemPhase::kBlockZero;
  t.g_mode = IsGMode(protocol);
  t.block_mode = IsYmodem(protocol) ? BlockMode::kCrc128 : DataBlockMode(protocol);
  HideCursor(system.screen);
  if (t.ymodem_phase == YmodemPhase::kXmodem && !PrepareTargetFile(system, name)) {
    FailureExit(system);
    return DownloadStart::kFailed;
  }
  SetUpTransferLine(system);
  t.expected_block = t.ymodem_phase == YmodemPhase::kBlockZero ? 0 : 1;
  TickPause(system.platform.clock);
  SendOpeningRequest(system);
  EmptyBuffer(system);
  RestartTimer(system);
  system.options.status_word.fetch_or(status_bit::kReceiveRunning);
  t.receive_running = true;
  BinaryDownloadStep(system);
  return DownloadStart::kStarted;
}

namespace {

// How many bytes of a block under way the step takes from the ring at once,
// each one poll: no more than the burst's polls left and the block buffer's
// room; a YMODEM-G data block ends the burst at its last byte, so that the
// next block's bytes stay in the ring.
size_t BlockRunToTake(const TransferState& t) {
  size_t polls = kBurstPolls - t.poll_count;
  size_t room = kBlockBufferSize - t.bytes_in_buffer;
  if (t.g_mode && t.ymodem_phase == YmodemPhase::kData)
    room = std::min<size_t>(room, WholeBlockSize(t.block_mode) - t.bytes_in_buffer);
  return std::min(polls, room);
}

// One poll of the ring for a block's first byte, or for a byte the full
// block buffer drops. false: the ring was empty.
bool PollOneByte(System& system, TransferState& t) {
  uint16_t byte = TransferGetByte(system);
  ++t.poll_count;
  if (byte == kNoByte) return false;
  bool store = t.bytes_in_buffer != 0 || FirstByteOfBlock(system, static_cast<uint8_t>(byte));
  if (store && t.bytes_in_buffer < kBlockBufferSize) t.block[t.bytes_in_buffer++] = static_cast<uint8_t>(byte);
  return true;
}

// The polls of a burst: true when a byte came. The rest of a block under way
// comes as one run; a poll that finds the ring empty ends the burst, as the
// polls left would find it empty too.
bool PollRing(System& system, TransferState& t) {
  bool got;
  if (t.bytes_in_buffer == 0 || t.bytes_in_buffer >= kBlockBufferSize) {
    got = PollOneByte(system, t);
  } else {
    size_t n = TransferGetBytes(system, t.block + t.bytes_in_buffer, BlockRunToTake(t));
    t.bytes_in_buffer = static_cast<uint16_t>(t.bytes_in_buffer + n);
    t.poll_count = static_cast<uint8_t>(t.poll_count + n);
    got = n > 0;
  }
  if (got) {
    t.timer.count = 0;
  } else {
    t.poll_count = kBurstPolls;
  }
  return got;
}

// The bytes a data block under way still lacks: until they have come the
// step has nothing to do with them, so COM1's handler wakes the main loop
// only then (or the clock does, for the time-out). 0: any byte counts (no
// block under way, a CAN, the receive over).
uint16_t BlockRestWanted(const TransferState& t) {
  if (!t.receive_running || t.bytes_in_buffer == 0 || t.block[0] == control::kCan) return 0;
  uint16_t whole = WholeBlockSize(t.block_mode);
  return t.bytes_in_buffer < whole ? static_cast<uint16_t>(whole - t.bytes_in_buffer) : 0;
}

void DownloadBurst(System& system) {
  TransferState& t = State(system);
  for (t.poll_count = 0; t.receive_running;) {
    if (t.abort_request) {
      t.abort_request = 0;
      if (t.bytes_in_buffer == 0) return EndReceive(system, TransferResult::kCancelled);
      t.abort_pending = true;
    }
    if (StreamBlockHeld(t)) return EvaluateBlock(system);
    if (PollRing(system, t)) {
      if (StreamBlockHeld(t)) return EvaluateBlock(system);
      if (t.poll_count == kBurstPolls) return;
      continue;
    }
    if (WholeBlockHeld(t)) return EvaluateBlock(system);
    if (t.bytes_in_buffer >= 2 && t.block[0] == control::kCan && t.block[1] == control::kCan)
      return EndReceive(system, TransferResult::kCancelledByPeer);
    if (PollSecondCounter(t.timer, system.platform.clock).expired) HandleTimeoutOrBadBlock(system, true);
    return;
  }
}

}  // namespace

void BinaryDownloadStep(System& system) {
  DownloadBurst(system);
  WakeOnReceivedCount(system, 0, BlockRestWanted(State(system)));
}

void StopDownloadAtExit(System& system) {
  TransferState& t = State(system);
  SendCancel(system);
  // Let the CAN leave before the port is closed.
  for (int wait = 0; wait < 50 && system.serial.port[0].channel.transmit_count > 0; ++wait)
    ClockPause(system.platform.clock, 1);
  RestoreTransferLine(system);
  CloseTransferFile(system);
  MarkReceiveOver(system);
  NoteBackup(t);
  ReportTransferEnd(system, false, TransferResult::kStoppedAtExit);
}

}  // namespace peliotre
