// A main-loop turn takes a run of received bytes while nothing counts time:
// what it shows, logs and repeats must be exactly what one byte per turn
// gives, and a typed key must not wait behind more than one run.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/main_loop.h"
#include "serial/serial_fixture.h"
#include "serial/terminal_mode.h"
#include "ui/modal_wait.h"

namespace peliotre::testing {
namespace {

// Where the log hand-off of the system under test writes down what it got.
std::string* g_logged = nullptr;

void RecordLog(System&, int port, uint8_t byte, bool selected) {
  if (!g_logged) return;
  *g_logged += static_cast<char>('0' + port);
  *g_logged += selected ? '+' : '-';
  *g_logged += static_cast<char>(byte);
}

struct Stream {
  const char* name;
  std::string com1, com2;
  bool repeat_on = false;
  bool lf_add = false;
  uint8_t current_port = 0;
  uint8_t receive_select = 0;
};

// ctest lists a case by its name.
void PrintTo(const Stream& stream, std::ostream* out) { *out << stream.name; }

std::string Lines(int count, const char* prefix) {
  std::string text;
  for (int line = 0; line < count; ++line) text += prefix + std::to_string(line) + " the quick brown fox\r\n";
  return text;
}

std::string EscapeHeavy() {
  std::string text;
  for (int line = 0; line < 120; ++line) {
    text += "\x1b[" + std::to_string(31 + line % 7) + "m" + std::to_string(line) + "\x1b[m \x1b[7mfox\x1b[m";
    text += "\x1b[" + std::to_string(1 + line % 24) + ";" + std::to_string(1 + line % 70) + "Hat\x1b[K\r\n";
    if (line % 40 == 39) text += "\x1b[2J\x1b[3L\x1b[2M";
  }
  return text;
}

// Shift-JIS pairs (あ is 82h A0h) at an odd offset, so that pairs straddle
// the end of a run.
std::string ShiftJis() {
  std::string text = "x";
  for (int i = 0; i < 900; ++i) text += (i % 79 == 78) ? std::string("\r\n") : std::string("\x82\xa0");
  return text;
}

std::string WithNuls() {
  std::string text;
  for (int i = 0; i < 700; ++i) text += std::string("a\0b\r", 4);
  return text;
}

const Stream kStreams[] = {
    {"PlainLines", Lines(200, "line "), ""},
    {"EscapeSequences", EscapeHeavy(), ""},
    {"ShiftJisPairsAcrossRuns", ShiftJis(), ""},
    {"NulsAndCrWithLfAdd", WithNuls(), "", false, true},
    {"BothPortsRepeated", Lines(90, "one "), Lines(70, "two "), true},
    {"BothPortsCom2Current", Lines(90, "one "), Lines(120, "two "), false, false, 1},
    {"OnlyCom2Served", Lines(80, "one "), Lines(80, "two "), true, false, 1, 1},
};

// What a stream left behind: the screen, the log hand-offs, what went out on
// each line and the last bytes received.
struct Outcome {
  std::string cells;
  std::string logged;
  std::string sent[2];
  uint8_t last[2];
};

// logged: a log hand-off takes every byte; without one, a run with nothing
// to do to each byte but show it is handled as a whole.
Outcome Receive(const Stream& stream, bool one_byte_per_turn, bool logged = true) {
  SerialFixture f;
  System& system = f.system();
  Outcome outcome;
  g_logged = &outcome.logged;
  system.serial.hand_offs.log_byte = logged ? RecordLog : nullptr;
  system.serial.hand_offs.logs = nullptr;  // takes every byte
  system.options.repeat_on = stream.repeat_on;
  system.options.lf_add = stream.lf_add;
  system.options.current_port = stream.current_port;
  system.options.receive_select = stream.receive_select;
  f.line(0).Feed(reinterpret_cast<const uint8_t*>(stream.com1.data()), stream.com1.size());
  f.line(1).Feed(reinterpret_cast<const uint8_t*>(stream.com2.data()), stream.com2.size());
  // Both runs see the same ring contents: each fill is drained completely.
  for (int fill = 0; fill < 1000; ++fill) {
    f.Pump(0);
    f.Pump(1);
    if (!ReceiveWaiting(system)) break;
    while (ReceiveWaiting(system)) {
      if (one_byte_per_turn) {
        BackgroundStep(system);
        ProcessReceiveRun(system, 1);
      } else {
        MainLoopTurn(system);
      }
    }
  }
  g_logged = nullptr;
  const CellStore& cells = system.screen.cells;
  for (int row = 0; row < kScreenRows; ++row)
    for (int column = 0; column < kScreenColumns; ++column) {
      Cell cell = cells.Read(row, column);
      outcome.cells += static_cast<char>(cell.character);
      outcome.cells += static_cast<char>(cell.attribute);
    }
  outcome.cells += "@" + std::to_string(cells.cursor_row()) + "," + std::to_string(cells.cursor_column());
  outcome.sent[0] = f.Sent(0);
  outcome.sent[1] = f.Sent(1);
  outcome.last[0] = LastReceivedByte(system, 0);
  outcome.last[1] = LastReceivedByte(system, 1);
  return outcome;
}

class ReceiveRun : public ::testing::TestWithParam<Stream> {};

TEST_P(ReceiveRun, ShowsLogsAndRepeatsWhatOneBytePerTurnDoes) {
  const Stream& stream = GetParam();
  Outcome single = Receive(stream, true);
  Outcome batched = Receive(stream, false);
  // The stream really arrived, so the comparison says something.
  ASSERT_EQ(single.logged.size(), 3 * ((stream.receive_select == 1 ? 0 : stream.com1.size()) +
                                       (stream.receive_select == 2 ? 0 : stream.com2.size())));
  EXPECT_EQ(batched.cells, single.cells);
  EXPECT_EQ(batched.logged, single.logged);
  EXPECT_EQ(batched.sent[0], single.sent[0]);
  EXPECT_EQ(batched.sent[1], single.sent[1]);
  EXPECT_EQ(batched.last[0], single.last[0]);
  EXPECT_EQ(batched.last[1], single.last[1]);
  Outcome plain = Receive(stream, false, false);
  EXPECT_EQ(plain.cells, single.cells);
  EXPECT_EQ(plain.sent[0], single.sent[0]);
  EXPECT_EQ(plain.sent[1], single.sent[1]);
  EXPECT_EQ(plain.last[0], single.last[0]);
  EXPECT_EQ(plain.last[1], single.last[1]);
}

INSTANTIATE_TEST_SUITE_P(Streams, ReceiveRun, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<Stream>& param) { return param.param.name; });

// Types a key once the flood has been under way for a while and counts the
// received bytes handled until the key is on the line.
struct KeyDuringFlood {
  SerialFixture* fixture = nullptr;
  int handled = 0;
  int typed_at = -1;
  int sent_at = -1;
};
KeyDuringFlood* g_flood = nullptr;

void WatchFlood(System&, int, uint8_t, bool) {
  KeyDuringFlood& flood = *g_flood;
  ++flood.handled;
  if (flood.typed_at < 0 && flood.handled == 10) {
    flood.fixture->sys.host.keyboard.TypeText("k");
    flood.typed_at = flood.handled;
  }
  if (flood.sent_at < 0 && flood.fixture->Sent(0).find('k') != std::string::npos) flood.sent_at = flood.handled;
}

TEST(ReceiveRun, AKeyTypedDuringAFloodWaitsForOneRunAtMost) {
  SerialFixture f;
  System& system = f.system();
  KeyDuringFlood flood;
  flood.fixture = &f;
  g_flood = &flood;
  system.serial.hand_offs.log_byte = WatchFlood;
  system.serial.hand_offs.logs = nullptr;  // takes every byte
  std::string bytes(20000, 'x');
  f.line(0).Feed(bytes.c_str());
  for (int fill = 0; fill < 100 && flood.sent_at < 0; ++fill) {
    f.Pump(0);
    while (ReceiveWaiting(system) && flood.sent_at < 0) MainLoopTurn(system);
  }
  g_flood = nullptr;
  ASSERT_GE(flood.typed_at, 0);
  ASSERT_GE(flood.sent_at, 0) << "the key never went out";
  EXPECT_LE(flood.sent_at - flood.typed_at, 256) << "bytes handled while the key waited";
}

}  // namespace
}  // namespace peliotre::testing
