#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "serial/line_notice.h"
#include "serial/serial_ports.h"
#include "serial_fixture.h"

namespace peliotre::testing {
namespace {

using std::chrono::microseconds;

TEST(FlowBytes, XonXoffAreConsumedAndObeyedOnlyInXonXoffMode) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    SerialFixture f(static_cast<uint8_t>(mode));
    f.line(0).Feed("a\x13" "b");
    f.Pump(0);
    PutByte(f.system(), 0, 'x');
    std::string held = f.Sent(0);
    f.line(0).Feed("\x11" "c");
    f.Pump(0);
    if (mode == 1) {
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
  SerialFixture f(1);
  f.line(0).Feed("\x13");
  f.Pump(0);
  PutByte(f.system(), 0, 'x');
  std::string flood(1100, 'd');
  f.line(0).Feed(flood.c_str());
  f.Pump(0);
  EXPECT_EQ(f.Sent(0), "\x13");  // our XOFF, not the held 'x'
}

struct ThrottleCase {
  uint8_t mode;
  const char* stop_request;     // what the peer sees when we throttle
  const char* release_request;  // and when we let it go on
};

TEST(ReceiveThrottle, AboveHighWaterAndBelowLowWater) {
  for (const ThrottleCase& c : {ThrottleCase{1, "\x13", "\x13\x11"}, ThrottleCase{2, "", ""}}) {
    SCOPED_TRACE(c.mode);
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
    EXPECT_EQ(f.line(0).rts, c.mode != 2);

    while (ch.receive_count > 512) GetByte(system, 0);
    EXPECT_TRUE(ch.receive_throttled);
    GetByte(system, 0);  // 511 left
    EXPECT_FALSE(ch.receive_throttled);
    EXPECT_EQ(f.Sent(0), c.release_request);
    EXPECT_TRUE(f.line(0).rts);
  }
}

TEST(ReceiveThrottle, NoFlowModeNeverThrottles) {
  SerialFixture f(0);
  f.line(0).Feed(std::string(2000, 'a').c_str());
  f.Pump(0);
  EXPECT_EQ(f.system().serial.port[0].channel.receive_count, 2000);
  EXPECT_FALSE(f.system().serial.port[0].channel.receive_throttled);
  EXPECT_EQ(f.Sent(0), "");
  EXPECT_TRUE(f.line(0).rts);
}

TEST(ReceiveRing, FullRingLeavesFurtherBytesInTheDevice) {
  SerialFixture f(0);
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
    SerialFixture f(0);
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
  SerialFixture f(0);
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
  SerialFixture f(0);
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

TEST(TransmitRing, FullRingLosesTheByteButStillWakesTheTransmitter) {
  SerialFixture f(0);
  System& system = f.system();
  f.line(0).busy = true;
  std::string queued;
  for (int i = 0; i < kTransmitRingSize; ++i) {
    queued += static_cast<char>('A' + i % 26);
    PutByte(system, 0, static_cast<uint8_t>(queued.back()));
  }
  f.line(0).busy = false;
  PutByte(system, 0, '!');  // lost; its wake-up still starts the transmitter
  EXPECT_EQ(f.Sent(0).size(), 16u);
  f.Pump(0);
  EXPECT_EQ(f.Sent(0), queued);
}

TEST(SendByte, PacingCountFollowsPacingFactor) {
  struct Case {
    uint8_t pacing_factor;
    uint64_t micros;  // the busy loop at 0.1 us an iteration
  };
  for (Case c : {Case{15, 25}, Case{10, 3162}, Case{13, 0}}) {
    SCOPED_TRACE(c.pacing_factor);
    SerialFixture f(0);
    f.system().options.pacing_factor = c.pacing_factor;
    uint64_t before = f.sys.host.clock.TotalMicros();
    SendByte(f.system(), 0, 'p');
    EXPECT_EQ(f.sys.host.clock.TotalMicros() - before, c.micros);
    EXPECT_EQ(f.Sent(0), "p");
  }
}

TEST(SendByte, RoomWaitWhenTheRingIsNearlyFullThenNoMoreWaiting) {
  SerialFixture f(0);
  System& system = f.system();
  f.line(0).busy = true;
  for (int i = 0; i <= kRoomWaitAbove; ++i) PutByte(system, 0, 'q');
  TestClock& clock = f.sys.host.clock;
  uint64_t before = clock.TotalMicros();
  SendByte(system, 0, 'w');
  EXPECT_GE(clock.TotalMicros() - before, 1'000'000u);  // two waits of more than 50 hundredths
  EXPECT_TRUE(system.serial.port[0].overflow_wait_off);
  before = clock.TotalMicros();
  SendByte(system, 0, 'w');
  EXPECT_LT(clock.TotalMicros() - before, 100'000u);
  f.line(0).busy = false;
  f.Pump(0);
  SendByte(system, 0, 'e');
  EXPECT_FALSE(system.serial.port[0].overflow_wait_off);
}

TEST(TransferIo, Com1BelongsToTheTransferWhileItRuns) {
  SerialFixture f(0);
  System& system = f.system();
  f.line(0).Feed("1");
  f.line(1).Feed("2");
  f.Pump(0);
  f.Pump(1);
  system.transfer.receive_running = true;
  EXPECT_EQ(GetByte(system, 0), kNoByte);
  SendByte(system, 0, 'x');
  EXPECT_EQ(GetByte(system, 1), '2');  // COM2 is not the transfer's
  SendByte(system, 1, 'y');
  system.serial.transfer_io = true;
  EXPECT_EQ(GetByte(system, 0), '1');
  SendByte(system, 0, 'z');
  EXPECT_EQ(f.Sent(0), "z");
  EXPECT_EQ(f.Sent(1), "y");
}

TEST(ReceiveWaiting, CountsOnlyPortsTheLoopServes) {
  SerialFixture f(0);
  System& system = f.system();
  EXPECT_FALSE(ReceiveWaiting(system));
  f.line(1).Feed("w");
  f.Pump(1);
  EXPECT_TRUE(ReceiveWaiting(system));
  system.options.receive_select = 2;  // COM2 not served: its bytes wait without waking the loop
  EXPECT_FALSE(ReceiveWaiting(system));
  system.options.receive_select = 1;
  EXPECT_TRUE(ReceiveWaiting(system));
}

// Two ports cabled to each other, both in XON/XOFF mode, both flooding the
// other while neither reads: each throttles and holds the other, and both
// must come out of it with every byte delivered in order.
TEST(MutualThrottle, TwoLinesThatHoldEachOtherBothRecover) {
  SerialFixture f(1);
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

struct FormatCase {
  uint8_t settings;
  uint8_t baud_index;
  uint8_t hard_flow;
  LineFormat format;
  uint8_t flow_mode;
};

TEST(ApplySettings, ProgramsTheDeviceFromTheLineSettings) {
  const FormatCase cases[] = {
      {0x4C, 8, 0, {9600, 8, 0, 1}, 0},
      {0xF8, 9, 0, {19200, 7, 2, 2}, 0},  // B19200,C7,PYE,S2
      {0x5D, 3, 1, {300, 8, 1, 1}, 1},    // odd parity; X flow wins over hard flow
      {0x4C, 5, 1, {1200, 8, 0, 1}, 2},
      {0x4C, 1, 0, {75, 8, 0, 1}, 0},
      {0x4C, 12, 0, {115200, 8, 0, 1}, 0},
      {0x4C, 0, 0, {115200, 8, 0, 1}, 0},
      {0x4C, 13, 0, {115200, 8, 0, 1}, 0},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << int{c.settings} << " index " << int{c.baud_index});
    SerialFixture f(0);
    f.line(0).dtr = f.line(0).rts = false;
    ApplySettings(f.system(), 0, LineSettings{c.settings, c.baud_index, c.hard_flow});
    EXPECT_EQ(f.line(0).format, c.format);
    EXPECT_EQ(f.system().serial.port[0].channel.flow_mode, c.flow_mode);
    EXPECT_TRUE(f.line(0).dtr);
    EXPECT_TRUE(f.line(0).rts);
  }
}

TEST(ApplySettings, KeepsRingsAndFlowState) {
  SerialFixture f(1);
  f.line(0).Feed(std::string(1100, 'k').c_str());
  f.Pump(0);
  ApplySettings(f.system(), 0, SettingsWithFlow(1));
  EXPECT_EQ(f.system().serial.port[0].channel.receive_count, 1100);
  EXPECT_TRUE(f.system().serial.port[0].channel.receive_throttled);
}

struct LineWatch {
  MemoryDevice* line;
  bool dtr_dropped = false;
  bool break_seen = false;
  static void Hook(void* context) {
    auto* watch = static_cast<LineWatch*>(context);
    if (!watch->line->dtr) watch->dtr_dropped = true;
    if (watch->line->breaking) watch->break_seen = true;
  }
};

TEST(LineCut, DropsDtrForAboutASecondClearsRingsAndAppliesAgain) {
  SerialFixture f(0);
  System& system = f.system();
  system.serial.port[1].stored = LineSettings{0x4C, 10, 0};
  ApplySettings(system, 1, system.serial.port[1].stored);
  f.line(1).Feed("old");
  f.Pump(1);
  f.line(1).cts = false;
  PutByte(system, 1, 'x');
  LineWatch watch{&f.line(1)};
  f.sys.host.clock.SetOnAdvance(&LineWatch::Hook, &watch);
  int configured = f.line(1).configure_count;
  uint64_t before = f.sys.host.clock.TotalMicros();
  LineCut(system, 1);
  f.sys.host.clock.SetOnAdvance(nullptr, nullptr);
  EXPECT_TRUE(watch.dtr_dropped);
  EXPECT_GE(f.sys.host.clock.TotalMicros() - before, 1'050'000u);
  EXPECT_TRUE(f.line(1).dtr);
  EXPECT_EQ(f.line(1).configure_count, configured + 1);
  EXPECT_EQ(f.line(1).format.baud, 38400u);
  EXPECT_EQ(system.serial.port[1].channel.receive_count, 0);
  EXPECT_EQ(system.serial.port[1].channel.transmit_count, 0);
}

TEST(SendBreak, HoldsTheBreakFor150Milliseconds) {
  SerialFixture f(0);
  LineWatch watch{&f.line(0)};
  f.sys.host.clock.SetOnAdvance(&LineWatch::Hook, &watch);
  uint64_t before = f.sys.host.clock.TotalMicros();
  SendBreak(f.system(), 0);
  f.sys.host.clock.SetOnAdvance(nullptr, nullptr);
  EXPECT_TRUE(watch.break_seen);
  EXPECT_FALSE(f.line(0).breaking);
  EXPECT_EQ(f.line(0).break_count, 1);
  EXPECT_EQ(f.sys.host.clock.TotalMicros() - before, 150'000u);
}

TEST(Uninstall, DropsTheModemLinesAndReinstallOpensAgain) {
  SerialFixture f(0);
  System& system = f.system();
  UninstallPorts(system);
  EXPECT_FALSE(f.line(0).dtr);
  EXPECT_FALSE(f.line(0).rts);
  EXPECT_FALSE(f.line(0).IsOpen());
  EXPECT_FALSE(PortPresent(system, 0));
  InstallPorts(system);
  ProgramPorts(system);
  SendByte(system, 0, 'a');
  EXPECT_EQ(f.Sent(0), "a");
}

TEST(MissingDevice, PortIsAbsentAndSaysSoOnce) {
  TestSystem sys;
  System& system = *sys;
  sys.host.directory.Write("plain", "not a tty");
  ConfigurePortDevice(system, 0, "/nonexistent/ttyUSB7");
  ConfigurePortDevice(system, 1, sys.host.directory.File("plain").c_str());
  InstallPorts(system);
  ProgramPorts(system);
  EXPECT_FALSE(PortPresent(system, 0));
  EXPECT_FALSE(PortPresent(system, 1));
  KickTransmitters(system);
  auto row = [&] {
    std::string text;
    for (int column = 0; column < kScreenColumns; ++column) {
      text += static_cast<char>(system.screen.cells.Read(kScreenRows - 1, column).character);
    }
    return text;
  };
  // With both absent, the one row names both with their reasons: neither
  // notice hides the other, and a long path gives way from the left.
  EXPECT_NE(row().find("COM1 absent: "), std::string::npos);
  EXPECT_NE(row().find(": No such file or directory  COM2 absent: "), std::string::npos);
  EXPECT_NE(row().find(": not a terminal device"), std::string::npos);
  for (int column = 0; column < kScreenColumns; ++column) system.screen.cells.Write(kScreenRows - 1, column, Cell{});
  KickTransmitters(system);
  EXPECT_EQ(row(), std::string(kScreenColumns, ' '));
  SendByte(system, 0, 'a');
  EXPECT_EQ(GetByte(system, 0), kNoByte);
  LineCut(system, 0);
  SendBreak(system, 1);
  UninstallPorts(system);
}

TEST(MissingDevice, OneAbsentPortGivesTheReason) {
  TestSystem sys;
  sys.host.directory.Write("plain", "not a tty");
  ConfigurePortDevice(*sys, 0, "none");
  ConfigurePortDevice(*sys, 1, sys.host.directory.File("plain").c_str());
  InstallPorts(*sys);
  KickTransmitters(*sys);
  std::string text;
  for (int column = 0; column < kScreenColumns; ++column)
    text += static_cast<char>(sys->screen.cells.Read(kScreenRows - 1, column).character);
  EXPECT_NE(text.find("COM2 absent"), std::string::npos);
  EXPECT_NE(text.find("not a terminal device"), std::string::npos);
  EXPECT_EQ(text.find("COM1"), std::string::npos);
}

TEST(MissingDevice, NoneIsAbsentWithoutANotice) {
  TestSystem sys;
  ConfigurePortDevice(*sys, 0, "none");
  ConfigurePortDevice(*sys, 1, "none");
  InstallPorts(*sys);
  KickTransmitters(*sys);
  EXPECT_FALSE(PortPresent(*sys, 0));
  EXPECT_EQ(sys->screen.cells.Read(kScreenRows - 1, 1).character, ' ');
}

std::string BottomRow(System& system) {
  std::string text;
  for (int column = 0; column < kScreenColumns; ++column)
    text += static_cast<char>(system.screen.cells.Read(kScreenRows - 1, column).character);
  return text;
}

// Both ports absent: each keeps its reason; when the row is too short the
// paths give way from the left.
struct BothAbsentCase {
  const char* name;
  const char* com1_path;
  const char* com2_path;
  const char* expected;
};

class BothAbsentNotice : public ::testing::TestWithParam<BothAbsentCase> {};

TEST_P(BothAbsentNotice, KeepsBothReasons) {
  TestSystem sys;
  System& system = *sys;
  const BothAbsentCase& c = GetParam();
  for (int port = 0; port < 2; ++port) {
    SerialPort& p = system.serial.port[port];
    std::snprintf(p.device_path, sizeof p.device_path, "%s", port == 0 ? c.com1_path : c.com2_path);
    std::snprintf(p.absent_reason, sizeof p.absent_reason, "%s", port == 0 ? "Permission denied" : "busy");
  }
  ShowLineNotice(system, 0, LineNotice::kAbsent);
  std::string row = BottomRow(system);
  EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, BothAbsentNotice,
    ::testing::Values(
        BothAbsentCase{"ShortPathsWhole", "/dev/ttyS0", "/dev/ttyUSB1",
                       " COM1 absent: /dev/ttyS0: Permission denied  COM2 absent: /dev/ttyUSB1: busy"},
        BothAbsentCase{"LongPathsCutFromTheLeft", "/dev/serial/by-id/usb-FTDI_FT232R_A1B2C3-if00-port0",
                       "/dev/serial/by-id/usb-Prolific_PL2303-if00-port0",
                       " COM1 absent: ...f00-port0: Permission denied  COM2 absent: ...if00-port0: busy"},
        BothAbsentCase{"OnlyTheLongOneGivesWay", "/dev/ttyS0",
                       "/dev/serial/by-id/usb-Prolific_Technology_PL2303_Serial-if00-port0",
                       " COM1 absent: /dev/ttyS0: Permission denied  COM2 absent: ...l-if00-port0: busy"}),
    [](const ::testing::TestParamInfo<BothAbsentCase>& case_info) { return std::string(case_info.param.name); });

// A port named on the command line alone: the other is not opened, since
// opening a port raises its DTR and RTS.
TEST(DefaultDevice, TheOtherPortStaysClosedWhenOneIsNamed) {
  unsetenv("PELIOTRE_COM1");
  unsetenv("PELIOTRE_COM2");
  for (int named = 0; named < 2; ++named) {
    TestSystem sys;
    ConfigurePortDevice(*sys, named, "loopback");
    InstallPorts(*sys);
    EXPECT_TRUE(PortPresent(*sys, named));
    EXPECT_STREQ(sys->serial.port[named ^ 1].device_path, "none") << "named COM" << named + 1;
    EXPECT_FALSE(PortPresent(*sys, named ^ 1));
    UninstallPorts(*sys);
  }
  setenv("PELIOTRE_COM2", "loopback", 1);
  TestSystem sys;
  InstallPorts(*sys);
  EXPECT_STREQ(sys->serial.port[0].device_path, "none");
  EXPECT_TRUE(PortPresent(*sys, 1));
  UninstallPorts(*sys);
  unsetenv("PELIOTRE_COM2");
}

TEST(DeviceGone, SaysSoAndReopensWithSettingsAppliedNothingLost) {
  SerialFixture f(0);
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

}  // namespace
}  // namespace peliotre::testing
