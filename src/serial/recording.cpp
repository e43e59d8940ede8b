/*
 * Gathers bytes into timed chunks and writes them to a replay file, one for what the ports receive
 * and one for what the repeater passes. Both run the same chunk functions on their own
 * ReceiveRecording, where fd -1 means off and length 0 means no chunk is being gathered. A chunk
 * stays in memory until a byte arrives that does not fit it, its port sends (in the recording
 * only) or FinishRecording runs, without which the last chunk is lost.
 */
#include "serial/recording.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/system.h"
#include "platform/replay_device.h"

namespace peliotre {
namespace {

void PutLe16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}
void PutLe32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

void StopRecording(ReceiveRecording& recording) {
  if (recording.fd >= 0) ::close(recording.fd);
  recording.fd = -1;
}

// Writes the gathered chunk behind its header, numbers low byte first: port at offset 0, time at
// 1, sent count at 5, length at 9. The chunk is dropped from memory even when the write fails.
void WriteChunk(ReceiveRecording& recording) {
  if (recording.length == 0) return;
  uint8_t head[kReplayChunkHeaderSize];
  head[0] = recording.port;
  PutLe32(head + 1, recording.time_ms);
  PutLe32(head + 5, recording.sent_before);
  PutLe16(head + 9, recording.length);
  iovec parts[2] = {{head, sizeof head}, {recording.bytes, recording.length}};
  ssize_t whole = static_cast<ssize_t>(sizeof head + recording.length);
  // A recording that cannot be written whole ends there, still readable.
  if (::writev(recording.fd, parts, 2) != whole) StopRecording(recording);
  recording.length = 0;
}

bool StartChunkFile(System& system, ReceiveRecording& recording, const char* path, std::string* error) {
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  uint8_t header[kReplayHeaderSize] = {};
  std::memcpy(header, kReplayMagic, sizeof kReplayMagic);
  PutLe16(header + 8, kReplayVersion);
  if (fd < 0 || ::write(fd, header, sizeof header) != static_cast<ssize_t>(sizeof header)) {
    *error = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  // Set only once the header is in the file, so a failed start leaves the record as it was.
  recording.fd = fd;
  recording.start_ms = system.platform.clock.EpochMillis();
  recording.length = 0;
  return true;
}

void AddChunkByte(System& system, ReceiveRecording& recording, int port, uint8_t byte) {
  if (recording.fd < 0) return;
  uint64_t now = system.platform.clock.EpochMillis();
  // A clock now behind the start gives 0; the unsigned subtraction would wrap to a huge time.
  uint64_t since = now > recording.start_ms ? now - recording.start_ms : 0;
  uint32_t time = since > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(since);
  // A clock set back by a program must not make the times go back.
  if (time < recording.time_ms) time = recording.time_ms;
  if (recording.length > 0 &&
      (recording.port != port || recording.time_ms != time || recording.length == kReplayLargestChunk))
    WriteChunk(recording);
  // WriteChunk may just have ended the recording on a failed write.
  if (recording.fd < 0) return;
  if (recording.length == 0) {
    recording.port = static_cast<uint8_t>(port);
    recording.time_ms = time;
    recording.sent_before = recording.sent[port];
  }
  recording.bytes[recording.length++] = byte;
}

void FinishChunkFile(ReceiveRecording& recording) {
  if (recording.fd < 0) return;
  WriteChunk(recording);
  StopRecording(recording);
}

}  // namespace

// Keeps sent_before true for a whole chunk: with 3 bytes received and then 1 sent on a port, the 3
// are written with count 0, and the next byte received there starts a chunk with count 1.
void RecordSentByte(System& system, int port) {
  ReceiveRecording& recording = system.log.recording;
  if (recording.fd < 0) return;
  // A chunk gathered so far came before this byte went out.
  if (recording.length > 0 && recording.port == port) WriteChunk(recording);
  ++recording.sent[port];
}

bool StartRecording(System& system, const char* path, std::string* error) {
  return StartChunkFile(system, system.log.recording, path, error);
}

bool StartTap(System& system, const char* path, std::string* error) {
  return StartChunkFile(system, system.log.tap, path, error);
}

void RecordReceivedByte(System& system, int port, uint8_t byte) { AddChunkByte(system, system.log.recording, port, byte); }

void TapRepeatedByte(System& system, int from_port, uint8_t byte) { AddChunkByte(system, system.log.tap, from_port, byte); }

void FinishRecording(System& system) {
  FinishChunkFile(system.log.recording);
  FinishChunkFile(system.log.tap);
}

}  // namespace peliotre
