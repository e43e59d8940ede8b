/*
 * Checks terminal mode in both directions: keystrokes become codes in ReadKeyCode, HandTypedKey
 * sends or echoes typed codes, and ProcessReceive takes bytes from a port's ring to the screen,
 * the other port and the hand-offs. The receive tests install recorders as hand-offs; these append
 * to one shared list, so a test can compare the order of the calls as well as their arguments.
 * That list outlives a fixture, and building a ReceiveFixture empties it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/terminal_mode.h"
#include "serial_fixture.h"
#include "ui/key_reader.h"

namespace peliotre::testing {
namespace {

struct KeyCase {
  uint16_t key_word;
  std::vector<uint8_t> codes;
};

TEST(ReadKeyCode, TranslatesTheKeyTableWithOwedSecondCodes) {
  const KeyCase cases[] = {
      {KeyWord(0x1E, 'a'), {'a'}},
      {KeyWord(0x2B, 0x1C), {0x1C}},  // Ctrl+\ is the command prefix itself
      {KeyWord(scan::kF1, 0), {0x1C}},
      {KeyWord(0x3C, 0), {0x1C, 'C'}},  // F2
      {KeyWord(0x3D, 0), {0x1C, 'F'}},
      {KeyWord(0x3E, 0), {0x1C, 'B'}},
      {KeyWord(0x3F, 0), {0x1C, 'A'}},
      {KeyWord(0x40, 0), {0x1C, 'L'}},  // F6
      {KeyWord(0x41, 0), {0x1C, 'M'}},
      {KeyWord(0x42, 0), {0x1C, 'O'}},
      {KeyWord(0x43, 0), {0x1C, 'K'}},
      {KeyWord(scan::kF10, 0), {0x1C, 'N'}},
      {KeyWord(scan::kAltH, 0), {0x1C, 'S'}},
      {KeyWord(scan::kPgUp, 0), {0x1C, 0x15}},
      {KeyWord(scan::kPgDn, 0xE0), {0x1C, 0x04}},  // the separate cursor pad
      {KeyWord(scan::kUp, 0), {0x0B}},
      {KeyWord(scan::kDown, 0xE0), {0x0A}},
      {KeyWord(scan::kLeft, 0), {0x02}},
      {KeyWord(scan::kRight, 0), {0x0C}},
      {KeyWord(scan::kHome, 0), {0x1A}},
      {KeyWord(scan::kDelete, 0), {0x1D, 'D'}},
      {KeyWord(scan::kF11, 0), {0x85}},  // no character, not in the table: the scan code
      {KeyWord(scan::kEnd, 0xE0), {scan::kEnd}},
      {0x0000, {}},  // Ctrl+Break is no key
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.key_word);
    // A new system for each case keeps an owed second code from leaking into the next one.
    TestSystem sys;
    sys.host.keyboard.Type(c.key_word);
    sys.host.keyboard.TypeText("z");
    std::vector<uint8_t> codes;
    // The 'z' typed after the key marks the end: codes owed by the key must all come out before
    // it. F2 gives 0x1C, 'C', then 'z', which ends the loop and is not collected.
    for (uint8_t code; (code = ReadKeyCode(*sys)) != 0 && code != 'z';) codes.push_back(code);
    EXPECT_EQ(codes, c.codes);
    // Normally the loop has consumed the 'z', so nothing is left and 0 comes back. Key word 0 ends
    // the loop at once with its own 0, and the 'z' is still waiting.
    EXPECT_EQ(ReadKeyCode(*sys), c.key_word == 0 ? 'z' : 0);
  }
}

TEST(ReadKeyCode, OwedCodeComesBeforeTheNextKeystroke) {
  TestSystem sys;
  sys.host.keyboard.TypeScan(scan::kDelete);
  sys.host.keyboard.TypeText("x");
  EXPECT_EQ(ReadKeyCode(*sys), 0x1D);
  EXPECT_EQ(ReadKeyCode(*sys), 'D');
  EXPECT_EQ(ReadKeyCode(*sys), 'x');
  EXPECT_EQ(ReadKeyCode(*sys), 0);
}

TEST(TypedKey, KeySendAndLocalEcho) {
  struct Case {
    bool key_send, local_echo;
    uint8_t current_port;
    const char* sent[2];
    const char* shown;  // rows 0 and 1, joined by "|"
  };
  const Case cases[] = {
      {true, false, 0, {"a\r", ""}, "|"},
      {true, false, 1, {"", "a\r"}, "|"},
      {false, true, 0, {"", ""}, "a|"},  // shown, not sent; CR shown as CR LF
      {true, true, 1, {"", "a\rb"}, "a|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.key_send << c.local_echo << int{c.current_port});
    SerialFixture f;
    System& system = f.system();
    system.options.key_send = c.key_send;
    system.options.local_echo = c.local_echo;
    system.options.current_port = c.current_port;
    HandTypedKey(system, 'a');
    HandTypedKey(system, '\r');
    // The extra key shows where the cursor stands after the CR, so the case that both sends and
    // echoes expects "a\rb" on the wire.
    if (c.local_echo) HandTypedKey(system, 'b');
    EXPECT_EQ(f.Sent(0) + "/" + f.Sent(1), std::string(c.sent[0]) + "/" + c.sent[1]);
    if (c.local_echo) {
      EXPECT_EQ(f.Row(1), "b");
    }
    // Only row 0 goes into this comparison; the check above covers row 1 when echo is on.
    EXPECT_EQ(f.Row(0) + "|", c.shown);
  }
}

TEST(TypedKey, Com1SendIsNotTheTransfersOwn) {
  SerialFixture f;
  f.system().transfer.send_running = true;
  HandTypedKey(f.system(), 'k');
  EXPECT_EQ(f.Sent(0), "");
}

// What the hand-offs saw, in order.
std::vector<std::string> g_hand_offs;

void RecordLog(System&, int port, uint8_t byte, bool selected) {
  // The sign is the selected flag, not part of the number: "log0-111" is byte 111 ('o') from port
  // 0, not selected.
  g_hand_offs.push_back("log" + std::to_string(port) + (selected ? "+" : "-") + std::to_string(byte));
}
void RecordRestart(System&, int port) { g_hand_offs.push_back("restart" + std::to_string(port)); }
void RecordProgram(System&, int port, uint8_t byte) {
  g_hand_offs.push_back("program" + std::to_string(port) + ":" + std::to_string(byte));
}
void RecordIdle(System&, int port) { g_hand_offs.push_back("idle" + std::to_string(port)); }

struct ReceiveFixture : SerialFixture {
  ReceiveFixture() {
    // The list is global, so without this a case in a loop would also see the entries of the case
    // before it.
    g_hand_offs.clear();
    system().serial.hand_offs = {RecordLog, RecordRestart, RecordProgram, RecordIdle};
  }
  // The length is passed separately because the bytes may include a NUL, which would end a C
  // string early.
  void Arrive(int port, const char* bytes, size_t length) {
    line(port).Feed(reinterpret_cast<const uint8_t*>(bytes), length);
    Pump(port);
    // One call for each byte and none beyond, so the idle hand-off for an empty ring stays out of
    // the list.
    for (size_t i = 0; i < length; ++i) ProcessReceive(system(), port);
  }
};

TEST(ProcessReceive, HandsTheByteOnInOrder) {
  ReceiveFixture f;
  f.system().options.program_running = true;
  f.Arrive(0, "A", 1);
  // Arrive has already used up the only byte; this further call finds the ring empty and adds
  // "idle0".
  ProcessReceive(f.system(), 0);
  EXPECT_EQ(g_hand_offs, (std::vector<std::string>{"restart0", "log0+65", "program0:65", "idle0"}));
  EXPECT_EQ(LastReceivedByte(f.system(), 0), 'A');
  EXPECT_EQ(f.system().serial.logging_byte, 'A');
  EXPECT_EQ(f.Row(0), "A");
}

TEST(ProcessReceive, RepeaterForwardsRegardlessOfCurrentPort) {
  ReceiveFixture f;
  System& system = f.system();
  system.options.repeat_on = true;
  system.options.current_port = 1;
  f.Arrive(0, "one", 3);
  EXPECT_EQ(f.Sent(1), "one");
  EXPECT_EQ(f.Row(0), "");  // COM1 is not current: not shown
  f.Arrive(1, "two", 3);
  EXPECT_EQ(f.Sent(0), "two");
  EXPECT_EQ(f.Row(0), "two");
  EXPECT_EQ(LastReceivedByte(system, 0), 'e');
  EXPECT_EQ(LastReceivedByte(system, 1), 'o');
  // Program and log hand-offs see both ports; only COM2 is selected for the log.
  EXPECT_EQ(g_hand_offs.size(), 12u);
  // Twelve entries for six bytes make two a byte, the restart and then the log. COM1's three bytes
  // fill indexes 0 to 5, so index 1 is the log of its 'o' (111) and index 7 the log of COM2's 't'
  // (116).
  EXPECT_EQ(g_hand_offs[1], "log0-111");
  EXPECT_EQ(g_hand_offs[7], "log1+116");
}

TEST(ProcessReceive, DisplayRules) {
  struct Case {
    bool lf_add, program_running, receive_display_off;
    const char* shown;  // rows 0 and 1 joined by "|"
  };
  const Case cases[] = {
      {false, false, false, "cb|"},  // NUL not shown; CR back to column 0
      {true, false, false, "ab|c"},  // CR shown as CR LF
      {false, true, true, "|"},      // not shown while a program runs
      {false, false, true, "cb|"},   // without a program the flag does nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lf_add << c.program_running << c.receive_display_off);
    ReceiveFixture f;
    System& system = f.system();
    system.options.lf_add = c.lf_add;
    system.options.program_running = c.program_running;
    system.options.receive_display_off = c.receive_display_off;
    // The five bytes are 'a', NUL, 'b', CR, 'c'. Without an added LF the 'c' overwrites the 'a'
    // and row 0 reads "cb"; with it, 'c' lands on row 1 below "ab".
    f.Arrive(0, "a\0b\rc", 5);
    EXPECT_EQ(f.Row(0) + "|" + f.Row(1), c.shown);
    // The log sees every byte once: the NUL, and the CR without an added LF.
    std::vector<std::string> logged;
    for (const std::string& h : g_hand_offs) {
      // rfind with position 0 matches only at the start, so this keeps the log entries and drops
      // the restart and program ones.
      if (h.rfind("log", 0) == 0) logged.push_back(h);
    }
    EXPECT_EQ(logged, (std::vector<std::string>{"log0+97", "log0+0", "log0+98", "log0+13", "log0+99"}));
  }
}

TEST(ProcessReceive, NothingArrivesOnCom1DuringATransfer) {
  ReceiveFixture f;
  f.system().transfer.receive_running = true;
  f.Arrive(0, "x", 1);
  EXPECT_EQ(f.Row(0), "");
  // ProcessReceive did run once in Arrive, yet the byte must still be in the ring, left for the
  // transfer to take.
  EXPECT_EQ(f.system().serial.port[0].channel.receive_count, 1);
}

}  // namespace
}  // namespace peliotre::testing
