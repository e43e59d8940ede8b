// The system commands on the test platform: send-and-reply on in-memory
// lines, the access code, the emulated PC services and I/O ports, the
// command interpreter through the recording child runner, RESET and UPLD.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/serial_device.h"
#include "screen/display.h"
#include "screen/video.h"
#include "script/script_fixture.h"
#include "serial/uart.h"

namespace peliotre::testing {
namespace {

// Fixture for the commands, with a memory device on each of two ports. A test usually loads lines
// through LoadLines, fills in memories or keys, calls RunToStay, and then looks at memories,
// device output and screen while the program is still loaded.
class SystemCommandsTest : public ScriptTest {
 public:
  SystemCommandsTest() {
    com[0] = &AttachMemoryDevice(system(), 0);
    com[1] = &AttachMemoryDevice(system(), 1);
    InstallPorts(system());
    ProgramPorts(system());
  }

  // The messages are cleared after a good load, so a later look at them shows what the run itself
  // reported. An ASSERT failing here returns from this helper but not from the calling test.
  void LoadRunning(const std::string& source) {
    ASSERT_EQ(Load(source, LoadMode::kQuietChecked), 0) << messages;
    ASSERT_TRUE(running());
    messages.clear();
  }
  // Runs the lines, then holds the program in a loop of its own, so that
  // its memories stay to be looked at (a program's end clears them).
  void RunLines(std::vector<std::string> lines) {
    LoadLines(std::move(lines));
    RunToStay();
  }
  void LoadLines(std::vector<std::string> lines) {
    stay_line = static_cast<unsigned>(lines.size());
    lines.push_back("LABEL \"STAY\"");
    lines.push_back("GOTO \"STAY\"");
    lines.push_back("END \"0\"");
    std::string source;
    for (const std::string& line : lines) source += line + "\r\n";
    // Keys still waiting are dropped once the program is loaded, so a test has to type its keys
    // after this call and before RunToStay.
    LoadRunning(source);
    while (sys.host.keyboard.Remaining() > keys_for_program) sys.host.keyboard.ReadKey();
  }
  // Stops as soon as pc reaches the STAY label. The step limit keeps a program that never gets
  // there from hanging the test, but running into it is not reported, so a test that depends on
  // arrival checks pc() itself.
  void RunToStay() {
    for (int i = 0; i < 100000 && running() && pc() != stay_line; ++i) Step();
  }
  void TypeKeys(const char* text) { sys.host.keyboard.TypeText(text); }
  // Number of typed keys that LoadLines leaves in the keyboard; 0 empties it.
  size_t keys_for_program = 0;
  unsigned stay_line = 0;
  // The index follows the order of the MEM lines, from 0. The result is a reference, so tests also
  // use it to preset a memory between loading and running.
  uint16_t& Memory(unsigned index) { return script().memories.numbers[index]; }
  std::string StringMemory(unsigned index) {
    return reinterpret_cast<const char*>(script().memories.strings[index]);
  }
  // The service rounds let queued bytes reach the device before its output is read. The output is
  // not cleared here, so a second call returns the earlier bytes again.
  std::string Sent(int port) {
    for (int round = 0; round < 50; ++round) ServicePort(system(), port);
    return std::string(reinterpret_cast<const char*>(com[port]->output), com[port]->output_count);
  }
  // The rounds after feeding move the bytes from the device into the port's receive side, so the
  // next Step can find them.
  void Feed(int port, const char* text) {
    com[port]->Feed(text);
    for (int round = 0; round < 50; ++round) ServicePort(system(), port);
  }
  void Advance(unsigned hundredths) { sys.host.clock.Advance(std::chrono::milliseconds(10 * hundredths)); }
  // Trailing blanks and zero cells are trimmed. The length 2 is needed because the literal would
  // otherwise end at its zero character. On a blank row the search returns npos, and npos + 1
  // wraps to 0, which gives an empty string.
  std::string Row(int row) {
    std::string text;
    for (int column = 0; column < kScreenColumns; ++column)
      text += static_cast<char>(sys->screen.cells.Read(row, column).character);
    return text.substr(0, text.find_last_not_of(std::string(" \0", 2)) + 1);
  }
  // Looks at one row at a time, so text that wraps onto the next row is not found.
  bool ScreenHolds(const std::string& text) {
    for (int row = 0; row < kScreenRows; ++row)
      if (Row(row).find(text) != std::string::npos) return true;
    return false;
  }

  MemoryDevice* com[2] = {};
};

// --- SRBAT ------------------------------------------------------------------

// Line 3 is reached when the next line was skipped (the reply came), line 5
// when it ran (no reply).
std::string SrbatProgram(const std::string& keyword, const std::string& argument) {
  return Program({"WMEM \"ANS\"", keyword + " \"" + argument + "\"", "GOTO \"MISS\"", "LABEL \"HIT\"", "END \"0\"",
                  "LABEL \"MISS\"", "END \"0\""});
}
constexpr uint16_t kHitLine = 3;
constexpr uint16_t kMissLine = 5;

// The argument holds the text to send, the memory for the reply and the expected text. In the text
// to send, #13_ stands for the character with code 13, so ATZ#13_ goes out as ATZ and a carriage
// return.
TEST_F(SystemCommandsTest, SrbatSendsAndSkipsTheNextLineWhenTheExpectedTextArrives) {
  LoadRunning(SrbatProgram("SRBAT", "ATZ#13_,ANS,OK"));
  Step();  // WMEM
  Step();  // SRBAT's first turn: sent, nothing back yet
  EXPECT_EQ(Sent(0), "ATZ\r");
  EXPECT_EQ(pc(), 1) << "waits for the reply";
  EXPECT_EQ(sys->options.receive_select, 1) << "COM1's normal receive processing is off meanwhile";
  // The reply starts with an echo of the command, as a modem would send it. The match ends at OK,
  // so 8 bytes go into the memory and the carriage return behind them is the next byte GetByte
  // delivers.
  Feed(0, "ATZ\r\r\nOK\r\nrest");
  for (int i = 0; i < 20 && pc() == 1; ++i) Step();
  EXPECT_EQ(pc(), kHitLine);
  EXPECT_EQ(StringMemory(0), "ATZ\r\r\nOK") << "everything received up to the expected text";
  EXPECT_EQ(sys->options.receive_select, 0);
  EXPECT_EQ(GetByte(system(), 0), '\r') << "bytes after the reply stay for terminal mode";
}

TEST_F(SystemCommandsTest, SrbatWithoutAnyReplyEndsAfterHalfASecondAndRunsTheNextLine) {
  LoadRunning(SrbatProgram("SRBAT", "ATZ#13_,ANS,OK"));
  // The old text makes it visible that the command empties the memory; an untouched memory would
  // be empty anyway.
  std::strcpy(reinterpret_cast<char*>(script().memories.strings[0]), "old");
  Step();
  Step();
  EXPECT_EQ(StringMemory(0), "") << "the reply memory is emptied at the start";
  // 45 hundredths are 450 ms, just short of the limit; the 10 added below make 550 ms, just past
  // it.
  Advance(45);
  Step();
  EXPECT_EQ(pc(), 1) << "still waiting before half a second";
  Advance(10);
  Step();
  EXPECT_EQ(pc(), 2) << "the next line runs";
  Step();
  EXPECT_EQ(pc(), kMissLine);
  EXPECT_EQ(StringMemory(0), "");
  EXPECT_EQ(sys->options.receive_select, 0);
}

// Silence gives up after one half second, but a reply that does not match earns three more. Each
// advance is 510 ms: after the first three pc is still 1, and after the fourth, 2040 ms in all,
// the next line runs.
TEST_F(SystemCommandsTest, SrbatWithAWrongReplyRetriesThreeTimesThenKeepsWhatCame) {
  LoadRunning(SrbatProgram("SRBAT", "ATZ#13_,ANS,OK"));
  Step();
  Step();
  Feed(0, "ERROR");
  for (int i = 0; i < 5; ++i) Step();
  // Three retries of half a second each after the first: about two seconds.
  for (int half = 0; half < 3; ++half) {
    Advance(51);
    Step();
    EXPECT_EQ(pc(), 1) << "retry " << half + 1;
  }
  Advance(51);
  Step();
  EXPECT_EQ(pc(), 2);
  EXPECT_EQ(StringMemory(0), "ERROR");
}

TEST_F(SystemCommandsTest, SrbatStopsCollectingAt255Bytes) {
  LoadRunning(SrbatProgram("SRBAT", "X,ANS,OK"));
  Step();
  Step();
  // The flood is longer than the 255 bytes kept and never contains OK. The test does not advance
  // the clock, so it is the full memory that ends the wait, and it counts as no match.
  std::string flood(300, 'z');
  Feed(0, flood.c_str());
  for (int i = 0; i < 300 && pc() == 1; ++i) Step();
  EXPECT_EQ(pc(), 2);
  EXPECT_EQ(StringMemory(0), std::string(255, 'z'));
}

TEST_F(SystemCommandsTest, SrbatbWorksOnComTwoAndTakesItsTextFromAStringMemory) {
  LoadRunning(Program({"WMEM \"ANS\"", "WMEM \"CMD\"", "SRBATB \"$CMD,ANS,#62_\"", "GOTO \"MISS\"", "LABEL \"HIT\"",
                       "END \"0\"", "LABEL \"MISS\"", "END \"0\""}));
  std::strcpy(reinterpret_cast<char*>(script().memories.strings[1]), "hello");
  Step();
  Step();
  Step();
  EXPECT_EQ(Sent(1), "hello");
  EXPECT_EQ(Sent(0), "");
  EXPECT_EQ(sys->options.receive_select, 2);
  Feed(1, "ok>");
  for (int i = 0; i < 10 && pc() == 2; ++i) Step();
  EXPECT_EQ(pc(), 4);
  EXPECT_EQ(StringMemory(0), "ok>");
}

// The bad arguments have one field, two fields, an unknown memory, and AN, which shows that the
// beginning of a memory name is not enough. The text to send may have 127 bytes; 128 are refused
// when the program is loaded.
TEST_F(SystemCommandsTest, SrbatArgumentErrors) {
  const std::string long_text(128, 'a');
  const char* bad[] = {"ATZ", "ATZ,ANS", "ATZ,NONE,OK", "ATZ,AN,OK"};
  for (const char* argument : bad) {
    EXPECT_EQ(Load(SrbatProgram("SRBAT", argument), LoadMode::kQuietChecked), 1) << argument;
  }
  EXPECT_EQ(Load(SrbatProgram("SRBAT", long_text + ",ANS,OK"), LoadMode::kQuietChecked), 1) << "128 bytes";
  EXPECT_EQ(Load(SrbatProgram("SRBAT", long_text.substr(1) + ",ANS,OK"), LoadMode::kQuietChecked), 0) << "127";
}

// --- PWSET --------------------------------------------------------------------

TEST_F(SystemCommandsTest, PwsetSetsReplacesAndRemovesTheAccessCode) {
  // In the escaped row #66_ is the letter B. The limit of seven counts characters after decoding:
  // A#66_C is stored as three.
  struct Case {
    const char* name;
    const char* argument;
    const char* code;
  } cases[] = {
      {"three", "abc", "abc"},
      {"seven", "1234567", "1234567"},
      {"escaped", "A#66_C", "ABC"},
      {"empty_removes", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a full seven-character code, so a shorter or empty one passes only if
    // the stored length is changed as well.
    std::memcpy(sys->options.access_code, "zzzzzzz", 7);
    sys->options.access_code_length = 7;
    RunLines({std::string("PWSET \"") + c.argument + "\""});
    EXPECT_EQ(messages, "");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sys->options.access_code), sys->options.access_code_length),
              c.code);
    EXPECT_EQ(script().buffers.send[0], 0) << "no copy of the code is left in the send buffer";
  }
}

TEST_F(SystemCommandsTest, PwsetWithEightCharactersIsACommandError) {
  EXPECT_EQ(Load(Program({"PWSET \"12345678\"", "END \"0\""}), LoadMode::kQuietChecked), 1);
  EXPECT_NE(messages.find("PWSETmistake is found in the command"), std::string::npos) << messages;
  EXPECT_EQ(messages.find("12345678"), std::string::npos) << "the refused code is not shown";
  EXPECT_EQ(sys->options.access_code_length, 0);
}

// --- INT ------------------------------------------------------------------------

const std::string kIntMemories = "MEM \"AXR\"\r\nMEM \"BXR\"\r\nMEM \"CXR\"\r\nMEM \"DXR\"\r\nMEM \"ERR\"\r\n";

class IntTest : public SystemCommandsTest {
 protected:
  // Memories 0 to 4 are AX, BX, CX, DX and the error flag, in the order of the MEM lines. The flag
  // starts at 7, which is neither result, so a service that forgets to set it is noticed.
  void Call(const char* service, uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
    LoadLines({"MEM \"AXR\"", "MEM \"BXR\"", "MEM \"CXR\"", "MEM \"DXR\"", "MEM \"ERR\"",
               std::string("INT \"") + service + ",AXR,BXR,CXR,DXR,ERR\""});
    Memory(0) = ax;
    Memory(2) = cx;
    Memory(3) = dx;
    Memory(4) = 7;
    RunToStay();
    EXPECT_EQ(messages, "");
  }
};

TEST_F(IntTest, DosDateAndTimeServices) {
  // Dates and times are packed as in DOS. In 0x0C16 the high byte is month 12 and the low byte day
  // 22, and the 02 in 0x2A02 is Tuesday. February 30 and hour 25 are refused with FF in the low
  // byte of AX, while the error flag stays 0.
  struct Case {
    const char* name;
    uint16_t ax, cx, dx;
    uint16_t want_ax, want_cx, want_dx, want_err;
  } cases[] = {
      // The test clock stands at noon on Tuesday 2026-12-22.
      {"get_date", 0x2A00, 0, 0, 0x2A02, 2026, 0x0C16, 0},
      {"get_time", 0x2C00, 0, 0, 0x2C00, 0x0C00, 0x0000, 0},
      {"set_date", 0x2B00, 2027, 0x0102, 0x2B00, 2027, 0x0102, 0},
      {"set_date_refused", 0x2B00, 2027, 0x0230, 0x2BFF, 2027, 0x0230, 0},
      {"set_time", 0x2D00, 0x0102, 0x0304, 0x2D00, 0x0102, 0x0304, 0},
      {"set_time_refused", 0x2D00, 0x1900, 0x0000, 0x2DFF, 0x1900, 0x0000, 0},
      {"other_service_fails", 0x4C00, 0, 0, 0x0001, 0, 0, 1},
  };
  // The cases share one clock, so the two reading cases have to come before those that set it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call("A", c.ax, c.cx, c.dx);
    EXPECT_EQ(Memory(0), c.want_ax);
    EXPECT_EQ(Memory(2), c.want_cx);
    EXPECT_EQ(Memory(3), c.want_dx);
    EXPECT_EQ(Memory(4), c.want_err);
  }
  EXPECT_EQ(sys.host.clock.Date().year, 2027) << "the date set stays for the programs";
}

// CX holds the high word and DX the low word of the wait, so 1 and 0 make 65536 microseconds. An
// unknown service sets the flag and leaves 0x86 in the high byte of AX.
TEST_F(IntTest, BiosWaitWaitsTheMicrosecondsAndOtherServicesFail) {
  uint64_t before = sys.host.clock.TotalMicros();
  Call("B", 0x8600, 0x0001, 0x0000);  // 65536 us
  EXPECT_GE(sys.host.clock.TotalMicros() - before, 65536u);
  EXPECT_EQ(Memory(4), 0);
  Call("B", 0xC000);
  EXPECT_EQ(Memory(4), 1);
  EXPECT_EQ(Memory(0) >> 8, 0x86);
}

TEST_F(IntTest, ArgumentErrors) {
  // In order: an unknown service, a memory too few, one too many, a number where a memory is
  // needed, an unknown memory, and a missing comma after the service letter.
  const char* bad[] = {"C,AXR,BXR,CXR,DXR,ERR", "A,AXR,BXR,CXR,DXR", "A,AXR,BXR,CXR,DXR,ERR,AXR",
                       "A,AXR,BXR,CXR,DXR,#1", "A,AXR,BXR,CXR,DXR,NOPE", "AAXR,BXR,CXR,DXR,ERR"};
  for (const char* argument : bad)
    EXPECT_EQ(Load(kIntMemories + Program({std::string("INT \"") + argument + "\"", "END \"0\""}),
                   LoadMode::kQuietChecked),
              1)
        << argument;
}

// --- OUTPT and INPT ---------------------------------------------------------------

TEST_F(SystemCommandsTest, OutptWritesTheEmulatedUartRegistersByWidth) {
  // 3FCh is COM1's modem control register, with DTR in bit 0 and RTS in bit 1. L writes the low
  // byte, so 0302h sends 02 and raises RTS alone; H sends 03. A writes the word to two ports: 43h
  // goes to 3FBh, where bit 6 is break, and 03 to 3FCh.
  struct Case {
    const char* name;
    const char* argument;
    bool dtr, rts, breaking;
  } cases[] = {
      {"low_byte_by_default", "#H3FC,#H01", true, false, false},
      {"low_byte", "#H3FC,#H0302,L", false, true, false},
      {"high_byte", "#H3FC,#H0300,H", true, true, false},
      {"word_is_lcr_then_mcr", "#H3FB,#H0343,A", true, true, true},
      {"no_such_port", "#H378,#H41", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both lines are lowered first, so a line found high was raised by the command. Break and the
    // emulated registers are reset at the end of the pass for the same reason.
    WriteModemControl(system(), 0, 0);
    RunLines({std::string("OUTPT \"") + c.argument + "\"", "OUTPT \"#H2FC,#H03\""});
    for (int i = 0; i < 5; ++i) ServicePort(system(), 0);
    EXPECT_EQ(messages, "");
    EXPECT_EQ(com[0]->dtr, c.dtr);
    EXPECT_EQ(com[0]->rts, c.rts);
    EXPECT_EQ(com[0]->breaking, c.breaking);
    SetBreakLine(system(), 0, false);
    script().io_ports = EmulatedPorts{};
  }
  for (int i = 0; i < 5; ++i) ServicePort(system(), 1);
  EXPECT_TRUE(com[1]->dtr && com[1]->rts) << "COM2's register at 2FCh";
}

TEST_F(SystemCommandsTest, InptReadsIntoTheLowHighOrWholeMemory) {
  // The memory starts as ABCDh, which shows the byte that must survive: L keeps AB and H keeps CD.
  // An absent port reads as FF. B0h is CTS 10h, DSR 20h and DCD 80h together.
  struct Case {
    const char* name;
    const char* argument;
    uint16_t want;
  } cases[] = {
      {"absent_port_low_byte", "#H379,AXR", 0xAB00 | 0xFF},
      {"modem_status_low", "#H3FE,AXR,L", 0xAB00 | 0xB0},  // CTS, DSR, DCD
      {"modem_status_high", "#H3FE,AXR,H", 0xB0CD},
      {"word", "#H3FD,AXR,A", 0xB060},  // line status, then modem status above it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadLines({"MEM \"AXR\"", std::string("INPT \"") + c.argument + "\""});
    Memory(0) = 0xABCD;
    RunToStay();
    EXPECT_EQ(messages, "");
    EXPECT_EQ(Memory(0), c.want);
  }
}

TEST_F(SystemCommandsTest, PortCommandArgumentErrors) {
  // The refused forms are an unknown width letter, a missing value, a doubled letter, and for INPT
  // a number or an unknown name where a memory is required.
  const char* bad[] = {"OUTPT \"#H378,#H4142,X\"", "OUTPT \"#H378\"", "OUTPT \"#H378,#H41,LL\"",
                       "INPT \"#H379,#5\"",        "INPT \"#H379,AXR,X\"", "INPT \"#H379,NOPE\""};
  for (const char* line : bad)
    EXPECT_EQ(Load(Program({"MEM \"AXR\"", line, "END \"0\""}), LoadMode::kQuietChecked), 1) << line;
}

// --- EXE --------------------------------------------------------------------------

TEST_F(SystemCommandsTest, ExeRunsExactlyTheCommandThroughTheInterpreter) {
  // The text before the comma goes to the interpreter unchanged behind /C, including semicolons
  // and redirection. An empty command gives an empty tail without /C, which starts the interpreter
  // interactively.
  struct Case {
    const char* name;
    const char* argument;
    const char* tail;
    bool waits;
  } cases[] = {
      {"run", "DIR,R", "/C DIR", false},
      {"run_and_wait", "DIR,W", "/C DIR", true},
      {"interactive", ",R", "", false},
      {"shell_characters_stay_one_command_line", "echo a;echo b > out,r", "/C echo a;echo b > out", false},
  };
  std::strcpy(sys->startup.interpreter_path, "/bin/sh");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys.host.child.runs = 0;
    LoadLines({std::string("EXE \"") + c.argument + "\""});
    // One key is typed after loading, because LoadLines would have dropped it. Whether it is still
    // there after the run tells if the command waited for a key.
    sys.host.keyboard.TypeText("k");
    RunToStay();
    EXPECT_EQ(messages, "");
    EXPECT_EQ(sys.host.child.runs, 1);
    EXPECT_EQ(sys.host.child.last_shell, "/bin/sh");
    EXPECT_EQ(sys.host.child.last_tail, c.tail);
    EXPECT_EQ(sys.host.keyboard.Remaining(), c.waits ? 0u : 1u) << "only W and w wait for a key";
    while (sys.host.keyboard.Remaining() > 0) sys.host.keyboard.ReadKey();
  }
}

// Looks at the screen whenever the code under test waits on the clock.
struct ScreenWatch {
  // The test sets this as the clock's callback, so it sees text that is gone again by the end of
  // the run. It lives on the test's stack, so the callback has to be taken off before the test
  // returns.
  SystemCommandsTest* test;
  std::string wanted;
  bool seen = false;
  bool type_key_when_seen = false;
  static void Look(void* context) {
    auto* watch = static_cast<ScreenWatch*>(context);
    // Once the text has been seen nothing more is done, so at most one key is typed however often
    // the clock moves.
    if (watch->seen || !watch->test->ScreenHolds(watch->wanted)) return;
    watch->seen = true;
    if (watch->type_key_when_seen) watch->test->TypeKeys("k");
  }
};

TEST_F(SystemCommandsTest, ExeWaitsWithItsPromptAndRestoresTheScreen) {
  SetCursor(sys->screen, 5, 0);
  PutString(sys->screen, "terminal text");
  sys.host.child.exit_code = 3;
  LoadLines({"EXE \"DIR,W\""});
  // The key is typed only after the prompt is on the screen, so reaching the STAY line also shows
  // that the prompt comes before the wait.
  ScreenWatch watch{this, "Please push some keys that return to PELIOTRE", false, true};
  sys.host.clock.SetOnAdvance(ScreenWatch::Look, &watch);
  RunToStay();
  sys.host.clock.SetOnAdvance(nullptr, nullptr);
  EXPECT_TRUE(watch.seen);
  EXPECT_EQ(pc(), stay_line) << "the key ended the wait; the child's exit code does not stop the program";
  EXPECT_EQ(Row(5), "terminal text") << "the screen is as it was";
  EXPECT_EQ(sys->dos.child_return_code, 3);
}

TEST_F(SystemCommandsTest, ExeWithLowerCaseOptionsReleasesThePortsMeanwhile) {
  for (const char* argument : {"true,r", "true,w", "true,R", "true,W"}) {
    SCOPED_TRACE(argument);
    bool present_during = false;
    // The child runner calls this while the command runs, the one moment at which released ports
    // can be observed. Each pass sets it anew because it captures that pass's own variable.
    sys.host.child.on_run = [&] { present_during = PortPresent(system(), 0) || PortPresent(system(), 1); };
    LoadLines({std::string("EXE \"") + argument + "\""});
    sys.host.keyboard.TypeText("k");
    RunToStay();
    // Character 5 is the option letter, just after "true,". Upper case keeps the ports, lower case
    // releases them.
    EXPECT_EQ(present_during, argument[5] == 'R' || argument[5] == 'W');
    EXPECT_TRUE(PortPresent(system(), 0) && PortPresent(system(), 1)) << "set up again afterwards";
    EXPECT_TRUE(com[0]->dtr && com[0]->rts) << "with their line settings applied";
    while (sys.host.keyboard.Remaining() > 0) sys.host.keyboard.ReadKey();
  }
}

TEST_F(SystemCommandsTest, ExeShowsTheErrorDigitWhenTheInterpreterCannotStart) {
  // A negative result from the runner stands for a failed start, here DOS error 2. It is shown on
  // the screen and not stored, so child_return_code stays 0, unlike the exit code 3 of a child
  // that did run.
  sys.host.child.exit_code = -2;
  ScreenWatch watch{this, "2"};
  sys.host.clock.SetOnAdvance(ScreenWatch::Look, &watch);
  RunLines({"EXE \"DIR,R\""});
  sys.host.clock.SetOnAdvance(nullptr, nullptr);
  EXPECT_EQ(messages, "") << "not a command error";
  EXPECT_TRUE(watch.seen) << "the DOS error code as a digit";
  EXPECT_TRUE(running());
  EXPECT_EQ(pc(), stay_line) << "the program goes on";
  EXPECT_EQ(sys->dos.child_return_code, 0);
}

TEST_F(SystemCommandsTest, ExeArgumentErrors) {
  // The command may have 44 characters: 45 are refused at loading, and the same text less one is
  // accepted.
  const std::string too_long(45, 'x');
  const char* bad[] = {"DIR", "DIR,X", "DIR,WW", "DIR,"};
  for (const char* argument : bad)
    EXPECT_EQ(Load(Program({std::string("EXE \"") + argument + "\"", "END \"0\""}), LoadMode::kQuietChecked), 1)
        << argument;
  EXPECT_EQ(Load(Program({"EXE \"" + too_long + ",R\"", "END \"0\""}), LoadMode::kQuietChecked), 1);
  EXPECT_EQ(Load(Program({"EXE \"" + too_long.substr(1) + ",R\"", "END \"0\""}), LoadMode::kQuietChecked), 0);
  EXPECT_EQ(sys.host.child.runs, 0) << "the check pass runs nothing";
}

// The text of a string memory is not known at loading, so these mistakes cannot be refused there.
// At run time the command then does nothing and gives no message, even for a missing option, which
// is an error when the text is written out.
TEST_F(SystemCommandsTest, ExeFromAStringMemoryRunsItsTextOrNothing) {
  struct Case {
    const char* name;
    std::string text;
    const char* argument;
    int runs;
  } cases[] = {
      {"runs", "ls -l", "$CMD,R", 1},
      {"too_long_does_nothing", std::string(45, 'x'), "$CMD,R", 0},
      {"no_option_does_nothing", "ls", "$CMD", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys.host.child.runs = 0;
    sys.host.child.last_tail.clear();
    LoadRunning(Program({"WMEM \"CMD\"", std::string("EXE \"") + c.argument + "\"", "END \"0\""}));
    std::strcpy(reinterpret_cast<char*>(script().memories.strings[0]), c.text.c_str());
    // The program may run to its end here, because the checks look at the child runner's record
    // and not at the memories.
    Run();
    EXPECT_EQ(messages, "");
    EXPECT_EQ(sys.host.child.runs, c.runs);
    if (c.runs) {
      EXPECT_EQ(sys.host.child.last_tail, "/C " + c.text);
    }
  }
}

// --- RESET, UPLD, RICSLBA ---------------------------------------------------------

TEST_F(SystemCommandsTest, ResetAsksForARestartOfPeliotreNotOfTheComputer) {
  // Loading with the check leaves the flags alone; they are set when the line itself runs.
  ASSERT_EQ(Load(Program({"RESET", "END \"0\""}), LoadMode::kQuietChecked), 0);
  EXPECT_FALSE(sys->exit_requested) << "the check pass does nothing";
  Run();
  EXPECT_TRUE(sys->restart_requested);
  EXPECT_TRUE(sys->exit_requested) << "the orderly exit releases the ports first";
}

// The program selects no port, so the file goes out on COM1. Each line end in the file is sent as
// a carriage return without the line feed.
TEST_F(SystemCommandsTest, UpldSendsTheFileOnTheCurrentPort) {
  sys.host.directory.Write("UP.TXT", "line one\r\nline two\r\n");
  RunLines({"UPLD \"UP.TXT,W\""});
  EXPECT_EQ(messages, "");
  EXPECT_EQ(Sent(0), "line one\rline two\r") << "as the text upload sends a file";
}

TEST_F(SystemCommandsTest, UpldErrors) {
  EXPECT_EQ(Load(Program({"UPLD \"\"", "END \"0\""}), LoadMode::kQuietChecked), 1) << "empty name";
  // A missing file passes the check at loading and is found when the line runs. RunLines clears
  // the messages in between, so the error seen here comes from the run.
  RunLines({"UPLD \"MISSING.TXT\""});
  EXPECT_NE(messages.find("UPLDmistake is found in the command"), std::string::npos) << messages;
}

TEST_F(SystemCommandsTest, RicslbaAndRicslbbDoNothing) {
  RunLines({"RICSLBA \"x\"", "RICSLBB \"x\""});
  EXPECT_EQ(messages, "");
  EXPECT_EQ(Sent(0) + Sent(1), "");
}

}  // namespace
}  // namespace peliotre::testing
