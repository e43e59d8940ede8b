// The port calls of the main loop: the transmit ring, the paced send, COM1
// during a transfer, programming the line, the line cut, the break and
// uninstalling.
#include <gtest/gtest.h>

#include <string>

#include "serial/serial_ports.h"
#include "serial_fixture.h"

namespace peliotre::testing {
namespace {

TEST(TransmitRing, FullRingLosesTheByteButStillWakesTheTransmitter) {
  SerialFixture f;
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

// The pacing pause is the least spacing between two paced bytes: the
// second of two bytes sent back to back leaves the pause after the first.
TEST(SendByte, PacingSpacingFollowsPacingFactor) {
  struct Case {
    uint8_t pacing_factor;
    uint64_t micros;  // the busy loop at 0.1 us an iteration
  };
  for (Case c : {Case{15, 25}, Case{10, 3162}, Case{13, 0}}) {
    SCOPED_TRACE(c.pacing_factor);
    SerialFixture f;
    f.system().options.pacing_factor = c.pacing_factor;
    TestClock& clock = f.sys.host.clock;
    uint64_t before = clock.TotalMicros();
    SendByte(f.system(), 0, 'p');
    EXPECT_EQ(clock.TotalMicros() - before, 0u);  // nothing paced before it
    SendByte(f.system(), 0, 'q');
    EXPECT_EQ(clock.TotalMicros() - before, c.micros);
    EXPECT_EQ(f.Sent(0), "pq");
  }
}

// A byte that comes some time after the previous paced byte waits only for
// what is left of the spacing, and at once when the spacing has passed.
TEST(SendByte, ABytePacedAfterAQuietGoesAtOnce) {
  struct Case {
    uint64_t quiet_us;   // between the two sends
    uint64_t waited_us;  // by the second
  };
  for (Case c : {Case{0, 25}, Case{10, 15}, Case{24, 1}, Case{25, 0}, Case{1000, 0}}) {
    SCOPED_TRACE(c.quiet_us);
    SerialFixture f;
    TestClock& clock = f.sys.host.clock;
    SendByte(f.system(), 0, 'a');
    clock.Advance(std::chrono::microseconds(c.quiet_us));
    uint64_t before = clock.TotalMicros();
    SendByte(f.system(), 0, 'b');
    EXPECT_EQ(clock.TotalMicros() - before, c.waited_us);
    EXPECT_EQ(f.Sent(0), "ab");
  }
}

// Setting the time of day back does not hold the next byte up.
TEST(SendByte, ATimeSetBackDoesNotStretchTheSpacing) {
  SerialFixture f;
  TestClock& clock = f.sys.host.clock;
  SendByte(f.system(), 0, 'a');
  ASSERT_TRUE(clock.SetTime(DosTime{1, 0, 0, 0}));
  uint64_t before = clock.TotalMicros();
  SendByte(f.system(), 0, 'b');
  EXPECT_EQ(clock.TotalMicros() - before, 25u);
}

TEST(SendByte, RoomWaitWhenTheRingIsNearlyFullThenNoMoreWaiting) {
  SerialFixture f;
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

TEST(TransferCaller, Com1BelongsToTheTransferWhileItRuns) {
  SerialFixture f;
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
  EXPECT_EQ(GetByte(system, 0, Caller::kTransfer), '1');
  SendByte(system, 0, 'z', Caller::kTransfer);
  EXPECT_EQ(f.Sent(0), "z");
  EXPECT_EQ(f.Sent(1), "y");
}

TEST(ReceiveWaiting, CountsOnlyPortsTheLoopServes) {
  SerialFixture f;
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

struct FormatCase {
  uint8_t settings;
  uint8_t baud_index;
  uint8_t hard_flow;
  LineFormat format;
  FlowMode flow_mode;
};

TEST(ApplySettings, ProgramsTheDeviceFromTheLineSettings) {
  const FormatCase cases[] = {
      {0x4C, 8, 0, {9600, 8, 0, 1}, FlowMode::kNone},
      {0xF8, 9, 0, {19200, 7, 2, 2}, FlowMode::kNone},   // B19200,C7,PYE,S2
      {0x5D, 3, 1, {300, 8, 1, 1}, FlowMode::kXonXoff},  // odd parity; X flow wins over hard flow
      {0x4C, 5, 1, {1200, 8, 0, 1, true}, FlowMode::kRtsCts},  // RTS/CTS asked of devices that do it
      {0x4C, 1, 0, {75, 8, 0, 1}, FlowMode::kNone},
      {0x4C, 12, 0, {115200, 8, 0, 1}, FlowMode::kNone},
      {0x4C, 0, 0, {115200, 8, 0, 1}, FlowMode::kNone},
      {0x4C, 13, 0, {115200, 8, 0, 1}, FlowMode::kNone},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << int{c.settings} << " index " << int{c.baud_index});
    SerialFixture f;
    f.line(0).dtr = f.line(0).rts = false;
    ApplySettings(f.system(), 0, LineSettings{c.settings, c.baud_index, c.hard_flow});
    EXPECT_EQ(f.line(0).format, c.format);
    EXPECT_EQ(f.system().serial.port[0].channel.flow_mode.load(), c.flow_mode);
    EXPECT_TRUE(f.line(0).dtr);
    EXPECT_TRUE(f.line(0).rts);
  }
}

TEST(ApplySettings, KeepsRingsAndFlowState) {
  SerialFixture f(FlowMode::kXonXoff);
  f.line(0).Feed(std::string(1100, 'k').c_str());
  f.Pump(0);
  ApplySettings(f.system(), 0, SettingsWithFlow(FlowMode::kXonXoff));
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
  SerialFixture f;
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
  SerialFixture f;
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
  SerialFixture f;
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

// What a program or a transfer queued goes out before the port is released,
// unless the peer holds the line: then the release does not wait for it.
TEST(Uninstall, WritesOutTheQueuedBytesUnlessTheLineIsHeld) {
  struct Case {
    const char* name;
    bool cts;
    bool xoff_held;
    size_t sent;
  } cases[] = {{"Free", true, false, 1000}, {"CtsLow", false, false, 0}, {"XoffHold", true, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SerialFixture f;
    System& system = f.system();
    f.line(0).cts = c.cts;
    if (c.xoff_held) system.serial.port[0].channel.transmit_enabled = false;
    std::string bytes(1000, 'q');
    ASSERT_EQ(QueueBytes(system, 0, reinterpret_cast<const uint8_t*>(bytes.data()), 1000), 1000);
    uint64_t before = f.sys.host.clock.TotalMicros();
    UninstallPorts(system);
    EXPECT_EQ(f.Sent(0).size(), c.sent);
    EXPECT_LE(f.sys.host.clock.TotalMicros() - before, 2'100'000u);
    if (c.sent == 0) {
      EXPECT_EQ(f.sys.host.clock.TotalMicros() - before, 0u);
    }
  }
}

}  // namespace
}  // namespace peliotre::testing
