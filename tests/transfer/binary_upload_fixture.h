#pragma once
// The send against a scripted receiver on COM1's in-memory line, on the test
// clock: the receiver reads what the sender put on the line, frame by frame,
// and answers as its script says.
#include <functional>
#include <string>
#include <vector>

#include "core/system.h"
#include "serial/serial_fixture.h"
#include "serial/uart.h"
#include "transfer/binary_upload.h"
#include "transfer/transfer_common.h"
#include "ui/modal_wait.h"

namespace peliotre::testing {

inline constexpr char kNak = 0x15;
inline constexpr char kAck = 0x06;
inline constexpr char kCan = 0x18;
inline constexpr uint8_t kEotByte = 0x04;

// One thing the sender sent: a block, an EOT, a CAN or a stray byte.
struct Frame {
  uint8_t first = 0;   // SOH, STX, EOT, CAN or the stray byte
  uint8_t number = 0;  // of a block
  std::string data;    // of a block
  bool check_ok = false;
  bool crc = false;    // the check the block carried
  std::string raw;     // every byte of the frame as it went on the line
  uint64_t at_us = 0;  // test clock when it was complete
  bool IsBlock() const { return first == 0x01 || first == 0x02; }
};

class UploadFixture {
 public:
  UploadFixture() { clock().SetOnAdvance(&UploadFixture::OnAdvance, this); }

  System& sys() { return line.system(); }
  TestClock& clock() { return line.sys.host.clock; }
  TempDirectory& dir() { return line.sys.host.directory; }
  int beeps() { return line.sys.host.speaker.beeps; }
  uint16_t status() { return sys().options.status_word.load(); }

  // What the receiver sends before the sender starts (drained at the start).
  void Before(const std::string& bytes) { Feed(bytes); }
  void Feed(const std::string& bytes) {
    line.line(0).Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ServicePort(sys(), 0);
  }

  // Runs the send until it ends or the clock passes the limit; the receiver
  // answers each frame. The clock moves 1 ms per step.
  void Run(uint64_t limit_seconds = 400) {
    uint64_t limit = clock().TotalMicros() + limit_seconds * 1'000'000;
    Answer();
    while (sys().transfer.send_running && clock().TotalMicros() < limit) {
      BackgroundStep(sys());
      ServicePort(sys(), 0);
      Answer();
      clock().Advance(std::chrono::milliseconds(1));
    }
    ServicePort(sys(), 0);
    Answer();
  }
  // n background steps without the clock moving.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) {
      BackgroundStep(sys());
      ServicePort(sys(), 0);
    }
  }

  std::vector<Frame> Blocks() const {
    std::vector<Frame> blocks;
    for (const Frame& f : frames)
      if (f.IsBlock()) blocks.push_back(f);
    return blocks;
  }
  int Count(uint8_t first) const {
    int n = 0;
    for (const Frame& f : frames) n += f.first == first;
    return n;
  }
  // The data of the blocks numbered from 1, in order, each once.
  std::string DataReceived() const {
    std::string data;
    uint8_t next = 1;
    for (const Frame& f : frames) {
      if (f.IsBlock() && f.number == next) {
        data += f.data;
        ++next;
      }
    }
    return data;
  }
  size_t SentCount() { return line.line(0).output_count; }

  // The receiver's check for 128-byte blocks; 1K blocks in CRC unless set.
  bool receiver_crc = true;
  // Bytes fed back for the n-th frame (from 0); empty for silence.
  std::function<std::string(const Frame&, int)> script = [](const Frame&, int) { return std::string(1, kAck); };
  std::vector<Frame> frames;
  SerialFixture line;

 private:
  static void OnAdvance(void* context) { ServicePort(static_cast<UploadFixture*>(context)->sys(), 0); }

  void Answer() {
    while (ParseFrame()) {
      std::string reply = script(frames.back(), static_cast<int>(frames.size() - 1));
      if (!reply.empty()) Feed(reply);
    }
  }

  // Takes the next whole frame from the line's output.
  bool ParseFrame() {
    MemoryDevice& device = line.line(0);
    size_t available = device.output_count - parsed_;
    if (available == 0) return false;
    const uint8_t* p = device.output + parsed_;
    Frame f;
    f.first = p[0];
    f.at_us = clock().TotalMicros();
    size_t length = 1;
    if (f.IsBlock()) {
      size_t size = f.first == 0x01 ? 128 : 1024;
      // A block carries the check the receiver asked for; a mismatch shows
      // as a failed check.
      f.crc = receiver_crc;
      length = 3 + size + (f.crc ? 2 : 1);
      if (available < length) return false;
      f.number = p[1];
      f.data.assign(reinterpret_cast<const char*>(p + 3), size);
      bool complement = p[2] == static_cast<uint8_t>(255 - p[1]);
      if (f.crc) {
        uint16_t crc = BlockCrc(p + 3, size);
        f.check_ok = complement && p[3 + size] == (crc >> 8) && p[4 + size] == (crc & 0xFF);
      } else {
        f.check_ok = complement && p[3 + size] == BlockChecksum(p + 3, size);
      }
    }
    f.raw.assign(reinterpret_cast<const char*>(p), length);
    parsed_ += length;
    frames.push_back(f);
    return true;
  }

  size_t parsed_ = 0;
};

}  // namespace peliotre::testing
