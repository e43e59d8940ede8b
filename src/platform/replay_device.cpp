/*
 * Plays a recording back through a file descriptor that a caller can poll. Opening loads the whole
 * file and checks it before anything plays; chunks_ then holds offsets into data_, so the two must
 * be replaced together. Read copies out the chunks that are due and calls ArmForNext to set the
 * descriptor for the next one. Write only adds to sent_, but that can release a chunk held back
 * until the port has sent enough.
 */
#include "platform/replay_device.h"

#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace peliotre {
namespace {

// Lowest byte first, whatever the host's byte order: 10 27 00 00 in hex gives 0x2710, or 10000.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool ParseReplay(const uint8_t* data, size_t size, int port, std::vector<ReplayChunk>* chunks, std::string* error) {
  chunks->clear();
  // The size test must come first: it keeps the comparison and the header reads below, up to byte
  // 15, inside the data.
  if (size < kReplayHeaderSize || std::memcmp(data, kReplayMagic, sizeof kReplayMagic) != 0) {
    *error = "not a PELIOTRE recording";
    return false;
  }
  uint16_t version = Le16(data + 8);
  if (version != kReplayVersion) {
    *error = "recording format version " + std::to_string(version) + ", this PELIOTRE reads version " +
             std::to_string(kReplayVersion);
    return false;
  }
  if (Le16(data + 10) != 0 || Le32(data + 12) != 0) {
    *error = "damaged header";
    return false;
  }
  uint32_t last_time = 0;
  for (size_t at = kReplayHeaderSize; at < size;) {
    if (size - at < kReplayChunkHeaderSize) {
      *error = "truncated at byte " + std::to_string(at);
      return false;
    }
    uint8_t chunk_port = data[at];
    uint32_t time = Le32(data + at + 1);
    uint32_t sent = Le32(data + at + 5);
    uint16_t length = Le16(data + at + 9);
    // Equal times are allowed. last_time follows the chunks of both ports, so a step back is
    // refused even between chunks of different ports.
    if (chunk_port > 1 || length == 0 || length > kReplayLargestChunk || time < last_time) {
      *error = "damaged chunk at byte " + std::to_string(at);
      return false;
    }
    // The header test above keeps this subtraction from wrapping. With 40 bytes in all and a chunk
    // at 16, 13 bytes remain after its header, so a length of 14 is truncated.
    if (size - at - kReplayChunkHeaderSize < length) {
      *error = "truncated at byte " + std::to_string(at);
      return false;
    }
    if (chunk_port == port) chunks->push_back(ReplayChunk{time, sent, at + kReplayChunkHeaderSize, length});
    last_time = time;
    at += kReplayChunkHeaderSize + length;
  }
  return true;
}

bool LoadReplayFile(const char* path, int port, std::vector<uint8_t>* data, std::vector<ReplayChunk>* chunks,
                    std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = std::strerror(errno);
    return false;
  }
  data->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return ParseReplay(data->data(), data->size(), port, chunks, error);
}

const char* ReplayPathOf(const char* device_path, bool* fast) {
  static constexpr char kReal[] = "replay:", kFast[] = "replay-fast:";
  // sizeof counts the terminating zero, hence the - 1. A "replay-fast:" name fails this test at
  // its seventh character, '-' instead of ':'.
  if (std::strncmp(device_path, kReal, sizeof kReal - 1) == 0) {
    *fast = false;
    return device_path + sizeof kReal - 1;
  }
  if (std::strncmp(device_path, kFast, sizeof kFast - 1) == 0) {
    *fast = true;
    return device_path + sizeof kFast - 1;
  }
  return nullptr;
}

ReplayDevice::ReplayDevice(const char* path, int port, bool fast) : path_(path), port_(port), fast_(fast) {}

uint8_t ReplayDevice::Open() {
  if (IsOpen()) return 0;
  std::string error;
  if (!LoadReplayFile(path_.c_str(), port_, &data_, &chunks_, &error)) {
    SetError(error.c_str());
    return 1;
  }
  // The timer runs on CLOCK_MONOTONIC because ArmForNext gives it absolute times taken from
  // steady_clock; the two must share a time base.
  fd_ = fast_ ? eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC) : timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd_ < 0) {
    SetError(std::strerror(errno));
    return 1;
  }
  next_chunk_ = 0;
  taken_in_chunk_ = 0;
  start_ = std::chrono::steady_clock::now();
  ArmForNext();
  return 0;
}

void ReplayDevice::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

uint32_t ReplayDevice::ElapsedMs() const {
  auto elapsed = std::chrono::steady_clock::now() - start_;
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// The descriptor is readable exactly while a chunk is due.
void ReplayDevice::ArmForNext() {
  if (fast_) {
    uint64_t count = 0;
    // Reading an eventfd resets its counter to zero, and it is set to 1 again only if a chunk is
    // left. When it is already zero the non-blocking read fails, which is harmless.
    if (read(fd_, &count, sizeof count) < 0) count = 0;  // cleared
    if (next_chunk_ < chunks_.size()) {
      uint64_t one = 1;
      if (write(fd_, &one, sizeof one) < 0) return;
    }
    return;
  }
  uint64_t expirations = 0;
  if (read(fd_, &expirations, sizeof expirations) < 0) expirations = 0;
  itimerspec when{};
  // With no chunk left, or one still held for sends, when stays all zero and the call at the end
  // disarms the timer. Write calls back here once enough bytes have gone out.
  waiting_for_send_ = next_chunk_ < chunks_.size() && sent_ < chunks_[next_chunk_].sent_before;
  if (next_chunk_ < chunks_.size() && !waiting_for_send_) {
    uint32_t due = chunks_[next_chunk_].time_ms;
    auto at = start_ + std::chrono::milliseconds(due);
    auto since = at.time_since_epoch();
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    // The timer wants whole seconds and the remainder apart: a chunk due at 12.2 s on the clock
    // gives 12 and 200000000 ns.
    when.it_value.tv_sec = seconds.count();
    when.it_value.tv_nsec = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count();
    // A time already past fires at once; zero would disarm the timer.
    if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
  }
  timerfd_settime(fd_, TFD_TIMER_ABSTIME, &when, nullptr);
}

long ReplayDevice::Write(const uint8_t*, size_t size) {
  sent_ += size;
  // The next chunk waited only for these bytes: its time has come.
  if (waiting_for_send_ && next_chunk_ < chunks_.size() && sent_ >= chunks_[next_chunk_].sent_before) ArmForNext();
  return static_cast<long>(size);
}

bool ReplayDevice::Due(const ReplayChunk& chunk, uint32_t now) const {
  if (fast_) return true;
  return chunk.time_ms <= now && sent_ >= chunk.sent_before;
}

long ReplayDevice::Read(uint8_t* buffer, size_t size) {
  if (!IsOpen()) return kDeviceGone;
  size_t given = 0;
  uint32_t now = fast_ ? UINT32_MAX : ElapsedMs();
  // A chunk already begun is finished without asking Due again.
  while (given < size && next_chunk_ < chunks_.size() && (taken_in_chunk_ > 0 || Due(chunks_[next_chunk_], now))) {
    const ReplayChunk& chunk = chunks_[next_chunk_];
    // A 10-byte chunk read through a 4-byte buffer comes out as 4, 4 and 2 bytes, with
    // taken_in_chunk_ holding the place between calls.
    size_t n = std::min(size - given, static_cast<size_t>(chunk.length) - taken_in_chunk_);
    std::memcpy(buffer + given, data_.data() + chunk.offset + taken_in_chunk_, n);
    given += n;
    taken_in_chunk_ += n;
    if (taken_in_chunk_ == chunk.length) {
      ++next_chunk_;
      taken_in_chunk_ = 0;
    }
  }
  // A chunk left half taken keeps the descriptor readable.
  if (taken_in_chunk_ == 0) ArmForNext();
  // Zero means nothing is due yet or the recording has ended; it is not reported as a lost device.
  return static_cast<long>(given);
}

}  // namespace peliotre
