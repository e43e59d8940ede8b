// The replay reader and device: a recording is checked whole, its port's
// chunks are handed over in order (and only when due on the real clock),
// what is sent to it is dropped.
#include "platform/replay_device.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/test_platform.h"

namespace peliotre::testing {
namespace {

// Builds the 16 bytes in front of the chunks: eight of signature, the version with its low byte
// first, and six that are zero. The FlagsSet case changes the byte at offset 10, the first of
// those six, and must be refused.
std::string Header(uint16_t version = 1) {
  std::string header("PELIOREC", 8);
  header += static_cast<char>(version & 0xFF);
  header += static_cast<char>(version >> 8);
  header += std::string(6, '\0');
  return header;
}

// A chunk is an 11-byte header and its data: the port, the time, the count of bytes sent before
// it, and the length, with the low byte first in each number. A length of -1 writes the true size.
std::string Chunk(uint8_t port, uint32_t time, const std::string& bytes, int length = -1, uint32_t sent = 0) {
  std::string chunk(1, static_cast<char>(port));
  for (int i = 0; i < 4; ++i) chunk += static_cast<char>((time >> (8 * i)) & 0xFF);
  for (int i = 0; i < 4; ++i) chunk += static_cast<char>((sent >> (8 * i)) & 0xFF);
  uint16_t n = static_cast<uint16_t>(length < 0 ? bytes.size() : static_cast<size_t>(length));
  chunk += static_cast<char>(n & 0xFF);
  chunk += static_cast<char>(n >> 8);
  return chunk + bytes;
}

struct BadFile {
  const char* name;
  std::string content;
  const char* error;
};

class DamagedRecording : public ::testing::TestWithParam<BadFile> {};

TEST_P(DamagedRecording, IsRefusedWithTheReason) {
  const BadFile& c = GetParam();
  std::vector<ReplayChunk> chunks;
  std::string error;
  // Port 0 is asked for, yet damage in a chunk of port 1 must also be found, as in TimeGoesBack.
  // There the first chunk takes 11 + 1 bytes after the 16 of the header, so the error names byte
  // 28. TruncatedBytes keeps 14 bytes of its chunk, the header and three of the six data bytes.
  EXPECT_FALSE(ParseReplay(reinterpret_cast<const uint8_t*>(c.content.data()), c.content.size(), 0, &chunks, &error));
  EXPECT_NE(error.find(c.error), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedRecording,
    ::testing::Values(BadFile{"Empty", "", "not a PELIOTRE recording"},
                      BadFile{"Foreign", "#!/bin/sh\necho hello there\n", "not a PELIOTRE recording"},
                      BadFile{"LaterVersion", Header(2) + Chunk(0, 0, "a"), "version 2"},
                      BadFile{"FlagsSet", Header().replace(10, 1, "\x01") + Chunk(0, 0, "a"), "damaged header"},
                      BadFile{"TruncatedChunkHeader", Header() + Chunk(0, 0, "ab").substr(0, 9), "truncated"},
                      BadFile{"TruncatedBytes", Header() + Chunk(0, 0, "abcdef").substr(0, 14), "truncated"},
                      BadFile{"PortTwo", Header() + Chunk(2, 0, "a"), "damaged chunk at byte 16"},
                      BadFile{"EmptyChunk", Header() + Chunk(0, 0, ""), "damaged chunk"},
                      BadFile{"TooLong", Header() + Chunk(0, 0, std::string(4097, 'x')), "damaged chunk"},
                      BadFile{"TimeGoesBack", Header() + Chunk(0, 50, "a") + Chunk(1, 40, "b"),
                              "damaged chunk at byte 28"}),
    [](const ::testing::TestParamInfo<BadFile>& case_info) { return std::string(case_info.param.name); });

class Replay : public ::testing::Test {
 protected:
  std::string Write(const std::string& content) {
    std::string path = directory.File("REC");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a device opens it.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  static std::string ReadAll(ReplayDevice& device) {
    std::string got;
    // The small buffer makes a chunk such as "login: " take more than one read, so its remainder
    // must be kept between calls. The loop ends when a read has nothing to give.
    uint8_t buffer[3];
    for (long n; (n = device.Read(buffer, sizeof buffer)) > 0;) got.append(reinterpret_cast<char*>(buffer), n);
    return got;
  }
  static bool Readable(const ReplayDevice& device) {
    pollfd p{device.Fd(), POLLIN, 0};
    return poll(&p, 1, 0) == 1;
  }
  TempDirectory directory;
};

TEST_F(Replay, FastHandsOverThePortsChunksInOrderAndDropsWhatIsSent) {
  std::string path = Write(Header() + Chunk(0, 0, "login: ") + Chunk(1, 5, "other") + Chunk(0, 900, "ok\r\n"));
  // With the last argument true the recorded times are not waited for, so the chunk at 900 comes
  // straight after the one at 0. The chunk of port 1 lies between them and must not appear here.
  ReplayDevice com1(path.c_str(), 0, true);
  ASSERT_EQ(com1.Open(), 0) << com1.error_text();
  EXPECT_TRUE(Readable(com1));
  EXPECT_EQ(com1.Write(reinterpret_cast<const uint8_t*>("guest\r"), 6), 6);
  EXPECT_EQ(ReadAll(com1), "login: ok\r\n");
  EXPECT_FALSE(Readable(com1));  // the end: nothing more to wake the port for
  ReplayDevice com2(path.c_str(), 1, true);
  ASSERT_EQ(com2.Open(), 0);
  EXPECT_EQ(ReadAll(com2), "other");
}

TEST_F(Replay, OnTheRealClockAChunkWaitsForItsTime) {
  std::string path = Write(Header() + Chunk(0, 0, "now") + Chunk(0, 60000, "in a minute"));
  ReplayDevice device(path.c_str(), 0, false);
  ASSERT_EQ(device.Open(), 0);
  // Polling no descriptors is just a sleep of 1 ms, so this waits for the first chunk for about
  // 100 ms at least before giving up.
  for (int i = 0; i < 100 && !Readable(device); ++i) poll(nullptr, 0, 1);
  EXPECT_EQ(ReadAll(device), "now");
  // While the next chunk is not yet due the descriptor must stay quiet, or whoever polls it would
  // be woken for nothing.
  EXPECT_FALSE(Readable(device));
}

TEST_F(Replay, AnAnswerWaitsForTheBytesSentBeforeIt) {
  // "login: " at once; the answer to "guest\r" (6 bytes) only after them.
  std::string path = Write(Header() + Chunk(0, 0, "login: ") + Chunk(0, 0, "welcome", -1, 6));
  // Both chunks have time 0, so only the count of sent bytes holds the second one back. After
  // "gues" four of the six are sent and nothing comes; "t\r" makes it six and releases "welcome".
  ReplayDevice device(path.c_str(), 0, false);
  ASSERT_EQ(device.Open(), 0);
  for (int i = 0; i < 100 && !Readable(device); ++i) poll(nullptr, 0, 1);
  EXPECT_EQ(ReadAll(device), "login: ");
  EXPECT_EQ(device.Write(reinterpret_cast<const uint8_t*>("gues"), 4), 4);
  EXPECT_EQ(ReadAll(device), "");
  EXPECT_EQ(device.Write(reinterpret_cast<const uint8_t*>("t\r"), 2), 2);
  for (int i = 0; i < 100 && !Readable(device); ++i) poll(nullptr, 0, 1);
  EXPECT_EQ(ReadAll(device), "welcome");
}

TEST_F(Replay, AMissingOrDamagedFileDoesNotOpen) {
  ReplayDevice missing(directory.File("NONE").c_str(), 0, true);
  EXPECT_EQ(missing.Open(), 1);
  EXPECT_STRNE(missing.error_text(), "");
  // Twelve bytes are the chunk's header and only one of its three data bytes. Open checks the
  // whole recording, so the fault is reported there and not at a later read.
  std::string path = Write(Header() + Chunk(0, 0, "abc").substr(0, 12));
  ReplayDevice truncated(path.c_str(), 0, true);
  EXPECT_EQ(truncated.Open(), 1);
  EXPECT_NE(std::string(truncated.error_text()).find("truncated"), std::string::npos);
}

}  // namespace
}  // namespace peliotre::testing
