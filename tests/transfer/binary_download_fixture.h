#pragma once
// A receive on COM1's in-memory line with a sender the test scripts, and
// the test clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/options.h"
#include "serial/serial_fixture.h"
#include "transfer/binary_download.h"
#include "transfer/transfer_common.h"
#include "ui/modal_wait.h"

namespace peliotre::testing {

class ReceiveTest : public ::testing::Test {
 protected:
  System& system() { return serial.system(); }
  TransferState& transfer() { return system().transfer; }
  TestClock& clock() { return serial.sys.host.clock; }
  MemoryDevice& line() { return serial.line(0); }
  TempDirectory& directory() { return serial.sys.host.directory; }
  int beeps() { return serial.sys.host.speaker.beeps; }
  bool running() { return transfer().receive_running; }
  uint16_t status() { return system().options.status_word.load(); }
  bool failed() { return (status() & status_bit::kReceiveFileFailed) != 0; }

  void Start(ProtocolChoice protocol, const char* name = "DATA.BIN") {
    ASSERT_EQ(StartBinaryDownload(system(), protocol, name), DownloadStart::kStarted);
  }
  // What the receiver sent since the last look.
  std::string Sent() {
    std::string sent = serial.Sent(0);
    line().output_count = 0;
    return sent;
  }
  void Feed(const std::string& bytes) {
    ASSERT_EQ(line().Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), bytes.size());
  }
  // Main-loop turns: the line's handler, then the background step.
  void Turns(int n = 30) {
    for (int turn = 0; turn < n && running(); ++turn) {
      for (int round = 0; round < 4; ++round) ServicePort(system(), 0);
      BackgroundStep(system());
    }
  }
  // Turns while the clock moves on in steps of 10 ms.
  void WaitSeconds(double seconds) {
    for (int tick = 0; tick < seconds * 100 && running(); ++tick) {
      clock().Advance(std::chrono::milliseconds(10));
      Turns(1);
    }
  }
  // Sends and lets the receiver take it.
  void Send(const std::string& bytes) {
    Feed(bytes);
    Turns();
  }

  static std::string Data(size_t size, char seed) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(seed + i * 7);
    return data;
  }
  // A block: SOH for 128 data bytes (padded with 1Ah), STX for 1024;
  // checksum or CRC.
  static std::string Block(uint8_t number, std::string data, BlockMode mode) {
    uint16_t size = BlockDataSize(mode);
    data.resize(size, '\x1a');
    std::string block;
    block += static_cast<char>(mode == BlockMode::kCrc1024 ? control::kStx : control::kSoh);
    block += static_cast<char>(number);
    block += static_cast<char>(255 - number);
    block += data;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.data());
    if (mode == BlockMode::kChecksum128) {
      block += static_cast<char>(BlockChecksum(bytes, size));
    } else {
      uint16_t crc = BlockCrc(bytes, size);
      block += static_cast<char>(crc >> 8);
      block += static_cast<char>(crc & 0xFF);
    }
    return block;
  }
  // YMODEM block 0: the fields as given, zero-padded to 128 bytes.
  static std::string BlockZero(const std::string& fields) {
    std::string data = fields;
    data.resize(128, '\0');
    return Block(0, data, BlockMode::kCrc128);
  }
  std::string File(const std::string& name) { return directory().Read(name); }
  bool Exists(const std::string& name) { return system().platform.files.Exists(name.c_str()); }

  SerialFixture serial;
};

inline const std::string kCan4 = "\x18\x18\x18\x18";
inline const std::string kAck = "\x06";
inline const std::string kNak = "\x15";
inline const std::string kEot = "\x04";

}  // namespace peliotre::testing
