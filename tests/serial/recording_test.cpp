// --record writes what each port received in chunks with their times, as the
// replay reader reads them back; a clock set back keeps the times in order.
#include "serial/recording.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/replay_device.h"
#include "serial/terminal_mode.h"
#include "serial_fixture.h"

namespace peliotre::testing {
namespace {

using std::chrono::milliseconds;

TEST(Recording, ReadsBackAsTheReplayReaderSeesIt) {
  SerialFixture f;
  System& system = f.system();
  TestClock& clock = f.sys.host.clock;
  clock.SetMicrosOfDay(1798246923000000ull);
  std::string path = f.sys.host.directory.File("REC");
  std::string error;
  ASSERT_TRUE(StartRecording(system, path.c_str(), &error)) << error;
  // Feeds the bytes to the line and processes them all before returning, so a clock change between
  // two calls falls between their bytes.
  auto arrive = [&](int port, const std::string& bytes) {
    f.line(port).Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    f.Pump(port);
    while (ProcessReceive(system, port)) {
    }
  };
  arrive(0, "login: ");
  SendByte(system, 0, 'g');  // what came after it waits for it in a replay
  arrive(1, "two");
  clock.Advance(milliseconds(250));
  arrive(0, std::string("\0\r\n", 3));
  // The clock now stands 100 ms after the start, behind the 250 ms already recorded. The time must
  // not run backwards, so the bytes that follow join the chunk at 250 ms.
  clock.SetMicrosOfDay(1798246923000000ull + 100000);  // a program sets the clock back
  arrive(0, "back");
  system.options.current_port = 1;  // a port not shown is recorded all the same
  arrive(0, "unseen");
  FinishRecording(system);

  std::string content = f.sys.host.directory.Read("REC");
  std::vector<ReplayChunk> com1, com2;
  const uint8_t* data = reinterpret_cast<const uint8_t*>(content.data());
  // Each call picks one port's chunks out of the same file. Their offsets count from the start of
  // the file, so the text is cut from content.
  ASSERT_TRUE(ParseReplay(data, content.size(), 0, &com1, &error)) << error;
  ASSERT_TRUE(ParseReplay(data, content.size(), 1, &com2, &error)) << error;
  auto text = [&](const ReplayChunk& chunk) { return content.substr(chunk.offset, chunk.length); };
  ASSERT_EQ(com1.size(), 2u);
  EXPECT_EQ(text(com1[0]), "login: ");
  EXPECT_EQ(com1[0].time_ms, 0u);
  EXPECT_EQ(com1[0].sent_before, 0u);
  // The g sent after the login prompt counts as one byte sent before this chunk.
  EXPECT_EQ(com1[1].sent_before, 1u);
  // The chunk holds 3 + 4 + 6 = 13 bytes from three arrivals; the length is given because the
  // first byte is NUL.
  EXPECT_EQ(text(com1[1]), std::string("\0\r\nbackunseen", 13));
  EXPECT_EQ(com1[1].time_ms, 250u);
  ASSERT_EQ(com2.size(), 1u);
  EXPECT_EQ(text(com2[0]), "two");
  // The g went out on COM1, so it does not count for COM2: each port has its own count.
  EXPECT_EQ(com2[0].sent_before, 0u);
}

TEST(Tap, HoldsWhatTheRepeaterPassedInBothDirections) {
  SerialFixture f;
  System& system = f.system();
  std::string path = f.sys.host.directory.File("TAP");
  std::string error;
  ASSERT_TRUE(StartTap(system, path.c_str(), &error)) << error;
  auto arrive = [&](int port, const std::string& bytes) {
    f.line(port).Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    f.Pump(port);
    while (ProcessReceive(system, port)) {
    }
  };
  // Arrives while the repeater is off, so it must show up neither in the tap nor in what COM2
  // sent.
  arrive(0, "not repeated");
  system.options.repeat_on = true;
  arrive(0, "ATZ\r");
  f.sys.host.clock.Advance(milliseconds(3));
  arrive(1, "OK\r\n");
  arrive(0, "ATD");
  FinishRecording(system);
  // What COM1 received while the repeater was on went out on COM2.
  EXPECT_EQ(f.Sent(1), "ATZ\rATD");

  std::string content = f.sys.host.directory.Read("TAP");
  const uint8_t* data = reinterpret_cast<const uint8_t*>(content.data());
  std::vector<ReplayChunk> from_com1, from_com2;
  ASSERT_TRUE(ParseReplay(data, content.size(), 0, &from_com1, &error)) << error;
  ASSERT_TRUE(ParseReplay(data, content.size(), 1, &from_com2, &error)) << error;
  // Joins the chunks so that the text can be compared apart from where it was split.
  auto joined = [&](const std::vector<ReplayChunk>& chunks) {
    std::string text;
    for (const ReplayChunk& chunk : chunks) text += content.substr(chunk.offset, chunk.length);
    return text;
  };
  EXPECT_EQ(joined(from_com1), "ATZ\rATD");
  ASSERT_EQ(from_com1.size(), 2u);
  // ATD came after the 3 ms step, so it has a chunk of its own instead of extending the one at 0
  // ms.
  EXPECT_EQ(from_com1[1].time_ms, 3u);
  EXPECT_EQ(joined(from_com2), "OK\r\n");
}

}  // namespace
}  // namespace peliotre::testing
