// The handler of a port: flow bytes, the throttle, the rings, the CTS wait,
// a device that goes away and comes back, and the I/O thread on a real line.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/idle_wait.h"
#include "platform/telnet_codec.h"
#include "pty_peer.h"
#include "serial/serial_ports.h"
#include "serial_fixture.h"

namespace peliotre::testing {
namespace {

TEST(FlowBytes, XonXoffAreConsumedAndObeyedOnlyInXonXoffMode) {
  for (FlowMode mode : {FlowMode::kNone, FlowMode::kXonXoff, FlowMode::kRtsCts}) {
    SCOPED_TRACE(static_cast<int>(mode));
    SerialFixture f(mode);
    f.line(0).Feed("a\x13" "b");
    f.Pump(0);
    PutByte(f.system(), 0, 'x');
    std::string held = f.Sent(0);
    f.line(0).Feed("\x11" "c");
    f.Pump(0);
    if (mode == FlowMode::kXonXoff) {
      EXPECT_EQ(held, "");  // the XOFF holds our data
      EXPECT_EQ(f.Sent(0), "x");
      EXPECT_EQ(f.Received(0), "abc");
    } else {
      EXPECT_EQ(held, "x");
      EXPECT_EQ(f.Received(0), "a\x13" "b\x11" "c");
    }
  }
}

TEST(FlowBytes, OwnXoffStillGoesOutWhilePeerHoldsUs) {
  SerialFixture f(FlowMode::kXonXoff);
  f.line(0).Feed("\x13");
  f.Pump(0);
  PutByte(f.system(), 0, 'x');
  std::string flood(1100, 'd');
  f.line(0).Feed(flood.c_str());
  f.Pump(0);
  EXPECT_EQ(f.Sent(0), "\x13");  // our XOFF, not the held 'x'
}

struct ThrottleCase {
  FlowMode mode;
  const char* stop_request;     // what the peer sees when we throttle
  const char* release_request;  // and when we let it go on
};

TEST(ReceiveThrottle, AboveHighWaterAndBelowLowWater) {
  const ThrottleCase cases[] = {{FlowMode::kXonXoff, "\x13", "\x13\x11"}, {FlowMode::kRtsCts, "", ""}};
  for (const ThrottleCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    SerialFixture f(c.mode);
    System& system = f.system();
    SerialChannel& ch = system.serial.port[0].channel;
    f.line(0).Feed(std::string(1024, 'a').c_str());
    f.Pump(0);
    EXPECT_FALSE(ch.receive_throttled);
    EXPECT_TRUE(f.line(0).rts);
    f.line(0).Feed("b");
    f.Pump(0);
    ASSERT_EQ(ch.receive_count, 1025);
    EXPECT_TRUE(ch.receive_throttled);
    EXPECT_EQ(f.Sent(0), c.stop_request);
    EXPECT_EQ(f.line(0).rts, c.mode != FlowMode::kRtsCts);

    while (ch.receive_count > 512) GetByte(system, 0);
    EXPECT_TRUE(ch.receive_throttled);
    GetByte(system, 0);  // 511 left
    EXPECT_FALSE(ch.receive_throttled);
    EXPECT_EQ(f.Sent(0), c.release_request);
    EXPECT_TRUE(f.line(0).rts);
  }
}

TEST(ReceiveThrottle, NoFlowModeNeverThrottles) {
  SerialFixture f;
  f.line(0).Feed(std::string(2000, 'a').c_str());
  f.Pump(0);
  EXPECT_EQ(f.system().serial.port[0].channel.receive_count, 2000);
  EXPECT_FALSE(f.system().serial.port[0].channel.receive_throttled);
  EXPECT_EQ(f.Sent(0), "");
  EXPECT_TRUE(f.line(0).rts);
}

TEST(ReceiveRing, FullRingLeavesFurtherBytesInTheDevice) {
  SerialFixture f;
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>('a' + i % 26);
  f.line(0).Feed(bytes.c_str());
  f.Pump(0);
  EXPECT_EQ(f.system().serial.port[0].channel.receive_count, kReceiveRingSize);
  std::string received;
  for (int pass = 0; pass < 10 && received.size() < bytes.size(); ++pass) {
    received += f.Received(0);
    f.Pump(0);
  }
  EXPECT_EQ(received, bytes);
}

TEST(CtsWait, QueuedBytesWaitAndThePortStopsAfterTheLimit) {
  for (int port : {0, 1}) {
    SCOPED_TRACE(port);
    SerialFixture f;
    System& system = f.system();
    uint16_t bit = port == 0 ? status_bit::kCom1Stopped : status_bit::kCom2Stopped;
    f.line(port).cts = false;
    PutByte(system, port, 'a');  // each put and each kick is one transmitter service
    PutByte(system, port, 'b');
    for (int kick = 0; kick < kCtsWaitLimit - 2; ++kick) Kick(system, port);
    EXPECT_FALSE(PortStopped(system, port));
    EXPECT_EQ(f.Sent(port), "");
    Kick(system, port);
    EXPECT_TRUE(PortStopped(system, port));
    EXPECT_EQ(system.options.status_word & bit, bit);

    // Stopped: nothing moves, even with CTS back.
    f.line(port).cts = true;
    f.line(port).Feed("r");
    Kick(system, port);
    f.Pump(port);
    SendByte(system, port, 'c');
    EXPECT_EQ(f.Sent(port), "");
    EXPECT_EQ(system.serial.port[port].channel.receive_count, 0);

    ApplySettings(system, port, system.serial.port[port].stored);
    EXPECT_FALSE(PortStopped(system, port));
    EXPECT_EQ(system.options.status_word & bit, 0);
    f.Pump(port);
    EXPECT_EQ(f.Sent(port), "ab");
    EXPECT_EQ(f.Received(port), "r");
  }
}

TEST(CtsWait, ReceivedBytesCountAsServicesToo) {
  SerialFixture f;
  f.line(0).cts = false;
  PutByte(f.system(), 0, 'a');
  f.line(0).Feed(std::string(kCtsWaitLimit, 'r').c_str());
  for (int round = 0; round < 600 && !PortStopped(f.system(), 0); ++round) {
    ServicePort(f.system(), 0);
    f.Received(0);
  }
  EXPECT_TRUE(PortStopped(f.system(), 0));
}

// A wait that ended with the rings emptied (the settings dialog's completion)
// must not shorten the next one.
TEST(CtsWait, AFreeTransmitterWithNothingToSendStartsTheCountAgain) {
  SerialFixture f;
  System& system = f.system();
  f.line(0).cts = false;
  PutByte(system, 0, 'a');
  for (int kick = 0; kick < kCtsWaitLimit - 100; ++kick) Kick(system, 0);
  RestartPort(system, 0);
  ApplySettings(system, 0, system.serial.port[0].stored);
  f.line(0).cts = true;
  f.Pump(0);

  f.line(0).cts = false;
  PutByte(system, 0, 'b');
  for (int kick = 0; kick < 1000; ++kick) Kick(system, 0);
  EXPECT_FALSE(PortStopped(system, 0));
  f.line(0).cts = true;
  f.Pump(0);
  EXPECT_EQ(f.Sent(0), "b");
}

// Two ports cabled to each other, both in XON/XOFF mode, both flooding the
// other while neither reads: each throttles and holds the other, and both
// must come out of it with every byte delivered in order.
TEST(MutualThrottle, TwoLinesThatHoldEachOtherBothRecover) {
  SerialFixture f(FlowMode::kXonXoff);
  System& system = f.system();
  f.line(0).CableTo(&f.line(1), 16);
  f.line(1).CableTo(&f.line(0), 16);
  constexpr size_t kLength = 6000;
  std::string data[2], received[2];
  size_t queued[2] = {0, 0};
  for (int port : {0, 1}) {
    for (size_t i = 0; i < kLength; ++i) data[port] += static_cast<char>(0x20 + (i * (port + 3)) % 90);
  }
  auto top_up_and_pump = [&] {
    for (int port : {0, 1}) {
      while (queued[port] < kLength && system.serial.port[port].channel.transmit_count < kTransmitRingSize) {
        PutByte(system, port, static_cast<uint8_t>(data[port][queued[port]++]));
      }
      ServicePort(system, port);
    }
  };
  for (int round = 0; round < 2000; ++round) top_up_and_pump();
  EXPECT_TRUE(system.serial.port[0].channel.receive_throttled);
  EXPECT_TRUE(system.serial.port[1].channel.receive_throttled);

  for (int round = 0; round < 20000; ++round) {
    if (received[0].size() == kLength && received[1].size() == kLength) break;
    top_up_and_pump();
    for (int port : {0, 1}) received[port] += f.Received(port);
  }
  EXPECT_EQ(received[0], data[1]);
  EXPECT_EQ(received[1], data[0]);
}

// A stream through the handler: what the peer sends, what we queue, the
// lines, and what the main loop takes, step by step.
struct StreamStep {
  std::string feed;   // from the peer
  std::string queue;  // for the peer, put in one hand-over
  bool cts = true;
  bool busy = false;
  size_t take = 0;  // received bytes the main loop takes after the rounds
  int rounds = 3;
  bool clear_rings = false;  // before the step, as the settings dialog's completion does
};

struct HandlingCase {
  const char* name;
  FlowMode mode;
  std::vector<StreamStep> steps;
};

std::string Run(int n, char c) { return std::string(static_cast<size_t>(n), c); }

// Everything a round leaves that the peer, the main loop or the next round
// sees, after every step: the wire, RTS, the ring, the throttle, the stop.
std::string HandleStream(const HandlingCase& c, bool byte_at_a_time) {
  SerialFixture f(c.mode);
  System& system = f.system();
  SerialPort& p = system.serial.port[0];
  p.byte_at_a_time = byte_at_a_time;
  std::string trace;
  for (const StreamStep& step : c.steps) {
    f.line(0).cts = step.cts;
    f.line(0).busy = step.busy;
    if (step.clear_rings) ClearRings(system, 0);
    if (!step.queue.empty()) {
      PutBytes(system, 0, reinterpret_cast<const uint8_t*>(step.queue.data()),
               static_cast<uint16_t>(step.queue.size()));
    }
    f.line(0).Feed(reinterpret_cast<const uint8_t*>(step.feed.data()), step.feed.size());
    for (int round = 0; round < step.rounds; ++round) ServicePort(system, 0);
    std::string taken(step.take, '\0');
    taken.resize(GetBytes(system, 0, reinterpret_cast<uint8_t*>(taken.data()), step.take));
    trace += "sent=" + f.Sent(0) + " rts=" + std::to_string(f.line(0).rts) +
             " count=" + std::to_string(p.channel.receive_count) + " throttled=" +
             std::to_string(p.channel.receive_throttled) + " stopped=" + std::to_string(p.stopped) +
             " state=" + std::to_string(static_cast<int>(p.transmitter_state.load())) +
             " wait=" + std::to_string(p.channel.cts_wait_counter) +
             " ie=" + std::to_string(static_cast<int>(p.interrupt_enable)) + " took=" + taken + "\n";
  }
  return trace + "left=" + f.Received(0);
}

std::vector<HandlingCase> HandlingCases() {
  std::vector<HandlingCase> cases = {
      {"XoffAndXonFromThePeerMidStream",
       FlowMode::kXonXoff,
       {{"ab\x13" "cd" + Run(20, 'e') + "\x11" "fg", Run(30, 'q')}, {Run(200, 'h'), Run(10, 'r'), true, false, 50}}},
      {"ThrottleWithNothingQueued",
       FlowMode::kXonXoff,
       {{Run(1100, 'a'), ""}, {"", "", true, false, 700}, {Run(500, 'b'), "", true, false, 900}}},
      {"ThrottleWhileSendingAndBusy",
       FlowMode::kXonXoff,
       {{Run(600, 'a'), Run(100, 'q'), true, true}, {Run(600, 'b'), "", true, false}, {"", "", true, false, 1000}}},
      {"ThrottleWhileThePeerHoldsUs",
       FlowMode::kXonXoff,
       {{"\x13" + Run(1100, 'a'), Run(40, 'q')}, {"\x11", "", true, false, 800}}},
      {"RtsThrottleWithCtsDown",
       FlowMode::kRtsCts,
       {{Run(1100, 'a'), Run(50, 'q'), false}, {Run(100, 'b'), "", true, false, 700}, {"", Run(20, 'r')}}},
      {"ThrottleOnTheLastByteOfARead",
       FlowMode::kXonXoff,
       {{Run(1025, 'a'), "", true, false, 0, 1}, {"b", "", true, false, 600, 1}, {"c", "", true, false, 0, 1}}},
      {"RtsThrottleWithNothingQueued",
       FlowMode::kRtsCts,
       {{Run(1100, 'a'), ""}, {"", "", true, false, 700}, {Run(500, 'b'), "", true, false, 900}}},
      {"RtsThrottleOnTheLastByteOfARead",
       FlowMode::kRtsCts,
       {{Run(1025, 'a'), "", true, false, 0, 1}, {"b", "", true, false, 600, 1}, {"c", "", true, false, 0, 1}}},
      {"CtsWaitCountAfterTheRingsAreCleared",
       FlowMode::kNone,
       {{"", "a", false, false, 0, 100}, {"", "", false, false, 0, 1, true}, {"xyz", "", true, false, 0, 1}}},
      {"NoFlowFullRing", FlowMode::kNone, {{Run(3000, 'a'), ""}, {"", Run(5, 'q'), true, false, 1500}, {"", ""}}},
  };
  // CTS held down with a byte queued: every received byte is a service, and
  // the port stops in the middle of a read; the rest of it is lost.
  HandlingCase stop{"StoppedFlagMidRead", FlowMode::kNone, {{"", "x", false}}};
  for (int chunk = 0; chunk < 34; ++chunk) stop.steps.push_back({Run(1999, 'a').append(1, 'b'), "", false, false, 2000, 1});
  stop.steps.push_back({"", "", true, false});
  cases.push_back(stop);
  return cases;
}

class ChunkedHandling : public ::testing::TestWithParam<HandlingCase> {};

TEST_P(ChunkedHandling, DoesToEveryByteWhatByteAtATimeHandlingDoes) {
  EXPECT_EQ(HandleStream(GetParam(), false), HandleStream(GetParam(), true));
}

INSTANTIATE_TEST_SUITE_P(Streams, ChunkedHandling, ::testing::ValuesIn(HandlingCases()),
                         [](const ::testing::TestParamInfo<HandlingCase>& param) { return param.param.name; });

TEST(DeviceGone, SaysSoAndReopensWithSettingsAppliedNothingLost) {
  SerialFixture f;
  System& system = f.system();
  system.serial.port[0].stored = LineSettings{0xF8, 9, 0};
  ApplySettings(system, 0, system.serial.port[0].stored);
  f.line(0).Feed("before");
  f.Pump(0);
  f.line(0).gone = true;
  f.Pump(0);
  KickTransmitters(system);
  EXPECT_NE(f.Row(kScreenRows - 1).find("COM1: line went away"), std::string::npos);
  SendByte(system, 0, 'q');  // waits in the ring for the line

  f.line(0).gone = false;
  f.line(0).format = LineFormat{};
  f.line(0).Feed("after");
  f.Pump(0);
  KickTransmitters(system);
  EXPECT_NE(f.Row(kScreenRows - 1).find("COM1: line is back"), std::string::npos);
  EXPECT_EQ(f.line(0).format, (LineFormat{19200, 7, 2, 2}));
  EXPECT_TRUE(f.line(0).dtr);
  EXPECT_EQ(f.Received(0), "beforeafter");
  EXPECT_EQ(f.Sent(0), "q");
}

// COM1 on device (COM2 absent), installed with its I/O thread and
// programmed from the stored settings.
void InstallCom1(System& system, const char* device) {
  ConfigurePortDevice(system, 0, device);
  ConfigurePortDevice(system, 1, "none");
  InstallPorts(system);
  ProgramPorts(system);
}

template <typename Predicate>
bool WaitFor(Predicate done) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A sender that waits for room in the transmit ring is woken (the wish
// taken) by the round that drains the ring to the room it asked for, and not
// by an earlier one that frees only a few bytes.
struct RoomWishCase {
  const char* name;
  uint16_t queued;         // bytes in the transmit ring when the wish is made
  uint16_t room;           // the room asked for below the room-wait mark
  int rounds_until_woken;  // rounds of a line that takes 50 bytes each; 0: at once
};

class RoomWish : public ::testing::TestWithParam<RoomWishCase> {};

TEST_P(RoomWish, IsTakenByTheRoundThatMakesTheRoom) {
  const RoomWishCase& c = GetParam();
  SerialFixture f;
  System& system = f.system();
  SerialPort& port = system.serial.port[0];
  f.line(0).busy = true;  // the line takes nothing yet
  f.line(0).transmit_burst = 50;
  std::string bytes(c.queued, 'd');
  ASSERT_EQ(PutBytes(system, 0, reinterpret_cast<const uint8_t*>(bytes.data()), c.queued), c.queued);
  WakeOnTransmitRoom(system, 0, c.room);
  f.line(0).busy = false;
  int rounds = 0;
  while (port.room_wanted != 0 && rounds < 40) {
    ServicePort(system, 0);
    ++rounds;
  }
  EXPECT_EQ(rounds, c.rounds_until_woken);
  EXPECT_EQ(port.room_wanted, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RoomWish,
                         ::testing::Values(RoomWishCase{"FirstFreeByteWithTheFirstWrite", kRoomWaitAbove, 1, 1},
                                           RoomWishCase{"RoomOfOneWriteExactly", kRoomWaitAbove, 50, 1},
                                           RoomWishCase{"OneByteMoreThanAWriteWaitsForTwo", kRoomWaitAbove, 51, 2},
                                           RoomWishCase{"WholeStepWaitsForTwoWrites", kRoomWaitAbove, 100, 2},
                                           RoomWishCase{"FullRingWaitsForItsOverflowToo", kTransmitRingSize, 100, 3},
                                           RoomWishCase{"RoomAlreadyThereAtOnce", 900, 100, 0}),
                         [](const ::testing::TestParamInfo<RoomWishCase>& param) { return param.param.name; });

// The real I/O thread against a pty reached through a link, as a pty pair
// made by socat is: bytes both ways, then the peer goes away and comes back
// behind the same link.
TEST(PortThread, CarriesBytesAndReopensWhenThePeerComesBack) {
  TestSystem sys;
  System& system = *sys;
  std::string link = sys.host.directory.File("com1");
  auto peer = std::make_unique<PtyPeer>();
  ASSERT_GE(peer->master, 0);
  std::filesystem::create_symlink(peer->slave_path, link);
  InstallCom1(system, link.c_str());
  ASSERT_TRUE(PortPresent(system, 0));

  peer->Write("hello");
  std::string got;
  ASSERT_TRUE(WaitFor([&] {
    for (uint16_t b; (b = GetByte(system, 0)) != kNoByte;) got += static_cast<char>(b);
    return got.size() >= 5;
  }));
  EXPECT_EQ(got, "hello");
  SendByte(system, 0, 'o');
  SendByte(system, 0, 'k');
  EXPECT_EQ(peer->Read(2), "ok");

  peer->Write("kept");
  ASSERT_TRUE(WaitFor([&] { return system.serial.port[0].channel.receive_count == 4; }));
  peer.reset();
  std::filesystem::remove(link);
  ASSERT_TRUE(WaitFor([&] { return system.serial.port[0].device_lost.load(); }));
  KickTransmitters(system);

  peer = std::make_unique<PtyPeer>();
  std::filesystem::create_symlink(peer->slave_path, link);
  ASSERT_TRUE(WaitFor([&] { return !system.serial.port[0].device_lost; }));
  KickTransmitters(system);
  std::string bottom;
  for (int column = 0; column < kScreenColumns; ++column) {
    bottom += static_cast<char>(system.screen.cells.Read(kScreenRows - 1, column).character);
  }
  EXPECT_NE(bottom.find("COM1: line is back"), std::string::npos);
  termios mode{};
  int fd = system.serial.port[0].device->Fd();
  ASSERT_EQ(tcgetattr(fd, &mode), 0);
  EXPECT_EQ(cfgetospeed(&mode), static_cast<speed_t>(B9600));

  got.clear();
  peer->Write("!");
  ASSERT_TRUE(WaitFor([&] {
    for (uint16_t b; (b = GetByte(system, 0)) != kNoByte;) got += static_cast<char>(b);
    return got.size() >= 5;
  }));
  EXPECT_EQ(got, "kept!");
  SendByte(system, 0, 'b');
  EXPECT_EQ(peer->Read(1), "b");
  UninstallPorts(system);
}

// COM1 on a console server that never answers the Telnet questions: the
// program's bytes, held behind the line settings for the answer, go once
// the wait for it is over, by the I/O thread alone (the main loop asleep).
TEST(NetworkPortThread, DataHeldForAnAnswerThatNeverComesGoesAfterTheWait) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  std::string target = "rfc2217://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  TestSystem sys;
  System& system = *sys;
  InstallCom1(system, target.c_str());
  ASSERT_TRUE(PortPresent(system, 0));
  int server = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(server, 0);
  auto sent_at = std::chrono::steady_clock::now();
  const uint8_t data[] = {'A', 'T', '\r'};
  ASSERT_EQ(PutBytes(system, 0, data, sizeof data), sizeof data);

  std::string heard;
  while (heard.find("AT\r") == std::string::npos) {
    pollfd readable{server, POLLIN, 0};
    if (poll(&readable, 1, 3000) <= 0) break;
    char chunk[256];
    ssize_t n = read(server, chunk, sizeof chunk);
    if (n <= 0) break;
    heard.append(chunk, static_cast<size_t>(n));
  }
  auto waited = std::chrono::steady_clock::now() - sent_at;
  ASSERT_NE(heard.find("AT\r"), std::string::npos) << "the held bytes never went";
  EXPECT_GE(waited, std::chrono::milliseconds(TelnetCodec::kAnswerWaitMs - 100));
  UninstallPorts(system);
  close(server);
  close(listener);
}

// COM1 on a pty whose master the test holds as the peer, with the real I/O
// thread and the main loop's sleep on poll; COM2 absent.
struct PtyLine {
  PtyLine() {
    InstallCom1(system(), peer.slave_path.c_str());
  }
  System& system() { return *made; }
  // The handler's wake-ups of the main loop since the last look.
  uint64_t WakeUps() {
    uint64_t count = 0;
    return read(made->serial.port[0].received_fd, &count, sizeof count) == sizeof count ? count : 0;
  }
  TestPlatform host;
  PollIdleWaiter idle;
  Platform platform{host.clock, host.keyboard, host.speaker, host.files, idle, host.child};
  std::unique_ptr<System> made = TestSystem::MakeConnected(platform);
  PtyPeer peer;
};

// The tests of a pty line: the line, and the names they use.
class PortOnPty : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(peer.master, 0); }
  // The thread's first rounds after the settings are over and the main
  // loop's sleep may watch the line (the port is returned at once).
  bool WaitUntilLendable() {
    return WaitFor([&] {
      LendPortsToIdleWait(system);
      bool lent = p.input_lent.load();
      ReturnLentPorts(system);
      return lent;
    });
  }
  PtyLine line;
  System& system = line.system();
  PtyPeer& peer = line.peer;
  SerialPort& p = system.serial.port[0];
};

// The main loop's sleep watching a port's device (a pty): the bytes that
// came while it watched are in the ring once, whether the main thread read
// them on waking or left them to the I/O thread; and the thread reads what
// comes after the port was returned.
struct LentPortCase {
  const char* name;
  bool main_reads;  // the main thread reads after the sleep (else it stays busy)
};

class LentPort : public PortOnPty, public ::testing::WithParamInterface<LentPortCase> {};

TEST_P(LentPort, TakesEachByteOnce) {
  ASSERT_TRUE(PortPresent(system, 0));
  // The thread's first rounds after the settings, so that the port is free to lend.
  ASSERT_TRUE(WaitFor([&] {
    LendPortsToIdleWait(system);
    return p.input_lent.load();
  }));

  peer.Write("ping");
  line.idle.Wait(2000);
  if (GetParam().main_reads) ReadLentPorts(system);
  ReturnLentPorts(system);
  ASSERT_TRUE(WaitFor([&] { return p.channel.receive_count >= 4; }));
  peer.Write("!");
  ASSERT_TRUE(WaitFor([&] { return p.channel.receive_count >= 5; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // long past the thread's grace
  uint8_t got[16];
  size_t n = GetBytes(system, 0, got, sizeof got);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got), n), "ping!");
  UninstallPorts(system);
}

INSTANTIATE_TEST_SUITE_P(Cases, LentPort,
                         ::testing::Values(LentPortCase{"ReadByTheMainThread", true},
                                           LentPortCase{"LeftToTheThreadWhileTheMainThreadIsBusy", false}),
                         [](const ::testing::TestParamInfo<LentPortCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// A line that goes away while the main loop's sleep watches it: the round
// the main thread runs finds it gone, and the thread opens it again once the
// peer is back behind the same link.
TEST(LentPortGoesAway, IsOpenedAgainByTheThread) {
  TestPlatform host;
  PollIdleWaiter idle;
  Platform platform{host.clock, host.keyboard, host.speaker, host.files, idle, host.child};
  auto made = TestSystem::MakeConnected(platform);
  System& system = *made;
  std::string link = host.directory.File("com1");
  auto peer = std::make_unique<PtyPeer>();
  ASSERT_GE(peer->master, 0);
  std::filesystem::create_symlink(peer->slave_path, link);
  InstallCom1(system, link.c_str());
  SerialPort& p = system.serial.port[0];
  ASSERT_TRUE(WaitFor([&] {
    LendPortsToIdleWait(system);
    return p.input_lent.load();
  }));
  peer.reset();
  std::filesystem::remove(link);
  idle.Wait(2000);
  ReadLentPorts(system);
  ReturnLentPorts(system);
  ASSERT_TRUE(WaitFor([&] { return p.device_lost.load(); }));

  peer = std::make_unique<PtyPeer>();
  std::filesystem::create_symlink(peer->slave_path, link);
  ASSERT_TRUE(WaitFor([&] { return !p.device_lost; }));
  peer->Write("back");
  ASSERT_TRUE(WaitFor([&] { return p.channel.receive_count >= 4; }));
  UninstallPorts(system);
}

// A line that streams more slowly than the thread reads it, a few bytes at
// a time as a 115200 line brings them: once the run is long enough the
// thread reads what came every few milliseconds, so the main loop is woken
// once per gathered run and not for every few bytes; nothing is lost or
// reordered, the streaming line is not lent to the main loop's sleep, and
// after a quiet moment it is again.
TEST_F(PortOnPty, GathersASlowStreamAndLendsTheLineAgainAfterIt) {
  ASSERT_TRUE(WaitUntilLendable());

  std::string sent, got;
  auto take = [&] {
    uint8_t bytes[kReceiveRingSize];
    size_t n = GetBytes(system, 0, bytes, sizeof bytes);
    got.append(reinterpret_cast<char*>(bytes), n);
  };
  auto wake_ups = [&] { return line.WakeUps(); };
  auto piece = [&](int i) {
    std::string bytes(8, static_cast<char>('a' + i % 26));
    bytes[7] = static_cast<char>(i & 0x7F);
    peer.Write(bytes);
    sent += bytes;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    take();
  };
  for (int i = 0; i < 64; ++i) piece(i);  // 512 bytes: the run is long enough
  wake_ups();
  bool lent_while_streaming = false;
  auto start = std::chrono::steady_clock::now();
  for (int i = 64; i < 256; ++i) {
    piece(i);
    LendPortsToIdleWait(system);
    lent_while_streaming = lent_while_streaming || p.input_lent;
    ReturnLentPorts(system);
  }
  auto elapsed_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  uint64_t gathered_wake_ups = wake_ups();
  ASSERT_TRUE(WaitFor([&] {
    take();
    return got.size() >= sent.size();
  }));
  EXPECT_EQ(got, sent);
  EXPECT_FALSE(lent_while_streaming);
  // 192 pieces; a read every gathering pause at most, and a few to spare.
  EXPECT_LE(gathered_wake_ups, static_cast<uint64_t>(elapsed_ms / kGatherMs + 4)) << elapsed_ms << " ms";
  std::this_thread::sleep_for(std::chrono::microseconds(2 * kRunGapUs));
  LendPortsToIdleWait(system);
  EXPECT_TRUE(p.input_lent);
  ReturnLentPorts(system);
  UninstallPorts(system);
}

// Blocks that each wait for an answer (XMODEM's blocks on a fast line) are
// no slow stream, however closely they follow each other and however long
// the exchange goes on: each answer starts a new run and its clock, so no
// block is left waiting in the device, before the answer or after it.
struct ExchangeCase {
  const char* name;
  size_t block;
};

class BlockExchange : public PortOnPty, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(BlockExchange, IsNotGathered) {
  const size_t size = GetParam().block;
  int gathered = 0;  // blocks that a look found kept from the main loop's sleep
  for (int block = 0; block < 12; ++block) {
    peer.Write(std::string(size, static_cast<char>('A' + block)));
    ASSERT_TRUE(WaitFor([&] { return p.channel.receive_count >= size; }));
    std::string bytes(size, '\0');
    ASSERT_EQ(GetBytes(system, 0, reinterpret_cast<uint8_t*>(bytes.data()), size), size);
    EXPECT_EQ(bytes.back(), 'A' + block);
    bool kept = false;
    for (int look = 0; look < 2; ++look) {
      LendPortsToIdleWait(system);
      kept = kept || !p.input_lent;
      ReturnLentPorts(system);
      if (look == 0) {
        SendByte(system, 0, 0x06);
        EXPECT_EQ(peer.Read(1), "\x06");
      }
    }
    gathered += kept;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the exchange takes its time
  }
  // A block that a slow machine (the TSan build beside other tests) hands
  // over in pieces over more than a few milliseconds may rightly count as
  // slow; a run whose clock an answer did not restart gathers 9 to 11 of the
  // 12 blocks.
  EXPECT_LE(gathered, 5);
  UninstallPorts(system);
}

INSTANTIATE_TEST_SUITE_P(Blocks, BlockExchange,
                         ::testing::Values(ExchangeCase{"XmodemBlocks", 132}, ExchangeCase{"OneKBlocks", 1029}),
                         [](const ::testing::TestParamInfo<ExchangeCase>& param) { return param.param.name; });

// A main loop that waits for the rest of a block is woken once the ring
// holds it, not for each piece before, and its sleep leaves the line to the
// thread meanwhile; asked for any byte again, a single byte wakes it.
TEST_F(PortOnPty, WakesTheMainLoopOnceTheRingHoldsTheCountAskedFor) {
  auto wake_ups = [&] { return line.WakeUps(); };
  wake_ups();
  WakeOnReceivedCount(system, 0, 100);
  for (int piece = 0; piece < 9; ++piece) {
    peer.Write(std::string(10, 'x'));
    ASSERT_TRUE(WaitFor([&] { return p.channel.receive_count == 10 * (piece + 1); }));
  }
  LendPortsToIdleWait(system);
  EXPECT_FALSE(p.input_lent);
  ReturnLentPorts(system);
  EXPECT_EQ(wake_ups(), 0u);
  peer.Write(std::string(10, 'y'));
  ASSERT_TRUE(WaitFor([&] { return wake_ups() > 0; }));
  uint8_t bytes[100];
  EXPECT_EQ(GetBytes(system, 0, bytes, sizeof bytes), 100u);
  WakeOnReceivedCount(system, 0, 0);
  peer.Write("z");
  ASSERT_TRUE(WaitFor([&] { return wake_ups() > 0; }));
  UninstallPorts(system);
}

// The voluntary switches of the process's thread of that name (its port
// threads are named after the port), or -1.
long SwitchesOfThreadNamed(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (comm != name) continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  }
  return -1;
}

// The process's voluntary switches, all threads together.
long VoluntarySwitches() {
  long total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stol(line.substr(24));
    }
  }
  return total;
}

// A slow block whose rest the main loop waits for comes in a few reads, not
// in every piece a slow line hands over: the thread reads again once the
// rest should be there at the pace the pieces came. Every byte arrives in
// order, and the main loop is woken for the whole block.
TEST_F(PortOnPty, ReadsTheRestOfASlowBlockInAFewReads) {
  line.WakeUps();
  WakeOnReceivedCount(system, 0, 133);
  long before = SwitchesOfThreadNamed("peliotre-com1");
  ASSERT_GE(before, 0);
  std::string sent;
  for (int piece = 0; piece < 12; ++piece) {  // 11 bytes a millisecond, as a 115200 line brings them
    std::string bytes(piece < 11 ? 11 : 12, static_cast<char>('a' + piece));
    peer.Write(bytes);
    sent += bytes;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(WaitFor([&] { return line.WakeUps() > 0; }));
  long thread_sleeps = SwitchesOfThreadNamed("peliotre-com1") - before;
  std::string got(133, '\0');
  ASSERT_EQ(GetBytes(system, 0, reinterpret_cast<uint8_t*>(got.data()), got.size()), got.size());
  EXPECT_EQ(got, sent);
  EXPECT_LE(thread_sleeps, 8);  // a read for each of the 12 pieces without gathering
  WakeOnReceivedCount(system, 0, 0);
  UninstallPorts(system);
}

// A line that brings a byte every 25 ms while the main loop sleeps on it:
// the main loop reads each byte itself, and the thread, standing down, looks
// ever less often instead of waking for each byte and once after it. Every
// byte arrives once, in order.
TEST_F(PortOnPty, AThreadStandingDownLooksLessOftenTheLongerItDoes) {
  ASSERT_TRUE(WaitUntilLendable());
  std::string sent;
  for (int i = 0; i < 24; ++i) sent += static_cast<char>('A' + i % 26);
  long before = SwitchesOfThreadNamed("peliotre-com1");
  ASSERT_GE(before, 0);
  std::atomic<bool> writing{true};
  std::thread writer([&] {
    for (char byte : sent) {
      peer.Write(std::string(1, byte));
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    writing = false;
  });
  std::string got;
  auto take = [&] {
    uint8_t bytes[64];
    got.append(reinterpret_cast<char*>(bytes), GetBytes(system, 0, bytes, sizeof bytes));
  };
  while (writing) {  // the main loop, asleep on the line between the bytes
    LendPortsToIdleWait(system);
    line.idle.Wait(5);
    // A moment before the read, so that the thread, woken by the same input,
    // finds it there (else its poll goes back to sleep in the kernel).
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ReadLentPorts(system);
    ReturnLentPorts(system);
    take();
  }
  long sleeps = SwitchesOfThreadNamed("peliotre-com1") - before;
  writer.join();
  ASSERT_TRUE(WaitFor([&] {
    take();
    return got.size() >= sent.size();
  }));
  EXPECT_EQ(got, sent);
  // 24 bytes over 600 ms: looks at 20, 60, 140, 300 and 460 ms and a
  // wake-up or two to start; a thread that took the line back after each
  // look woke about twice for every byte.
  EXPECT_LE(sleeps, 12);
  UninstallPorts(system);
}

// A peer that stops reading fills the pty: the thread then waits for the
// device to take bytes again, looking now and then, instead of trying it
// every millisecond, and once the peer reads on, every byte arrives in order.
TEST(PortThread, AFullPtyIsWaitedForNotPolled) {
  TestSystem sys;
  System& system = *sys;
  PtyPeer peer;
  ASSERT_GE(peer.master, 0);
  InstallCom1(system, peer.slave_path.c_str());
  SerialChannel& ch = system.serial.port[0].channel;
  std::string sent;
  auto full_for = [&](int ms) {
    auto since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - since < std::chrono::milliseconds(ms)) {
      if (ch.transmit_count < 512) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  };
  for (int block = 0; block < 1000; ++block) {
    uint8_t bytes[500];
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<uint8_t>(sent.size() + i);
    if (ch.transmit_count > kTransmitRingSize - sizeof bytes) {
      if (full_for(100)) break;
      --block;
      continue;
    }
    PutBytes(system, 0, bytes, sizeof bytes);
    sent.append(reinterpret_cast<char*>(bytes), sizeof bytes);
  }
  ASSERT_TRUE(full_for(50));
  long before = VoluntarySwitches();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LT(VoluntarySwitches() - before, 50);  // a look each 20 ms; a 1 ms poll made 267
  EXPECT_EQ(peer.Read(sent.size()), sent);
  UninstallPorts(system);
}

TEST(PortThread, LoopbackSendsBackWhatIsSent) {
  TestSystem sys;
  System& system = *sys;
  ConfigurePortDevice(system, 0, "none");
  ConfigurePortDevice(system, 1, "loopback");
  InstallPorts(system);
  ProgramPorts(system);
  ASSERT_TRUE(PortPresent(system, 1));
  for (char c : std::string("plug")) SendByte(system, 1, static_cast<uint8_t>(c));
  std::string got;
  ASSERT_TRUE(WaitFor([&] {
    for (uint16_t b; (b = GetByte(system, 1)) != kNoByte;) got += static_cast<char>(b);
    return got.size() >= 4;
  }));
  EXPECT_EQ(got, "plug");
  EXPECT_NE(ModemStatusOf(system, 1) & modem_bit::kCts, 0);  // RTS comes back as CTS
  UninstallPorts(system);
}

}  // namespace
}  // namespace peliotre::testing
