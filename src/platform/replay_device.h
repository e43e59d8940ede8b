#pragma once
// A recorded line played back as a port's device: what the port received,
// chunk by chunk, on the real clock (each chunk when its time since the
// start has come, and never before the port has sent as many bytes as it had
// then, so that a dialogue keeps its order) or as fast as the port takes it.
// What is sent to it is counted and dropped. The file format is in docs/replay-format.md.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/serial_device.h"

namespace peliotre {

inline constexpr char kReplayMagic[8] = {'P', 'E', 'L', 'I', 'O', 'R', 'E', 'C'};
inline constexpr uint16_t kReplayVersion = 1;
inline constexpr size_t kReplayHeaderSize = 16;
inline constexpr size_t kReplayChunkHeaderSize = 11;  // port, time (4), sent before (4), length (2)
inline constexpr uint16_t kReplayLargestChunk = 4096;

struct ReplayChunk {
  uint32_t time_ms;
  uint32_t sent_before;  // bytes the port had sent when the chunk arrived
  size_t offset;         // of the bytes in the file
  uint16_t length;
};

// Checks the whole file and lists the chunks of the port (0 COM1, 1 COM2).
// false with the reason: not a recording, another version, a damaged or
// truncated chunk, times that go back.
bool ParseReplay(const uint8_t* data, size_t size, int port, std::vector<ReplayChunk>* chunks, std::string* error);
// Reads and checks the file; false with the reason.
bool LoadReplayFile(const char* path, int port, std::vector<uint8_t>* data, std::vector<ReplayChunk>* chunks,
                    std::string* error);

// "replay:FILE" or "replay-fast:FILE": the file, else nullptr.
const char* ReplayPathOf(const char* device_path, bool* fast);

class ReplayDevice final : public SerialDevice {
 public:
  ReplayDevice(const char* path, int port, bool fast);
  ~ReplayDevice() override { Close(); }
  ReplayDevice(const ReplayDevice&) = delete;
  ReplayDevice& operator=(const ReplayDevice&) = delete;

  uint8_t Open() override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  // Readable when the next chunk is due: a timer on the real clock, an
  // event that stays set while anything is left when fast.
  int Fd() const override { return fd_; }
  long Read(uint8_t* buffer, size_t size) override;
  long Write(const uint8_t*, size_t size) override;
  uint16_t TransmitBurst() const override { return kLargestBurst; }
  void Configure(const LineFormat&) override {}
  void SetModemLines(bool, bool) override {}
  uint8_t ModemStatus() override { return modem_bit::kCts | modem_bit::kDsr | modem_bit::kDcd; }
  void SetBreak(bool) override {}

 private:
  uint32_t ElapsedMs() const;
  bool Due(const ReplayChunk& chunk, uint32_t now) const;
  void ArmForNext();

  std::string path_;
  int port_;
  bool fast_;
  int fd_ = -1;
  std::vector<uint8_t> data_;
  std::vector<ReplayChunk> chunks_;
  size_t next_chunk_ = 0;
  size_t taken_in_chunk_ = 0;
  uint64_t sent_ = 0;
  bool waiting_for_send_ = false;  // the next chunk is due but waits for the port's sends
  std::chrono::steady_clock::time_point start_{};
};

}  // namespace peliotre
