// The interpreter: one command per turn, interrupts between commands, the
// stop, and the start-up program.
#include <gtest/gtest.h>

#include "core/main_loop.h"
#include "script/script_fixture.h"

namespace peliotre::testing {
namespace {

class InterpreterTest : public ScriptTest {
 protected:
  // The check pass is needed because it resolves the jumps, and the quiet mode leaves out the key
  // wait. Messages are cleared so that a test sees only what the running program adds. A failed
  // ASSERT leaves just this helper, not the calling test.
  void LoadRunning(const std::string& source) {
    ASSERT_EQ(Load(source, LoadMode::kQuietChecked), 0) << messages;
    ASSERT_TRUE(running());
    messages.clear();
  }
};

TEST_F(InterpreterTest, BackwardGotoLoopRunsOneCommandPerTurnAndKeysStillArrive) {
  LoadRunning(Program({"LABEL \"LOOP\"", "GOTO \"LOOP\"", "END \"0\""}));
  sys.host.keyboard.TypeText("abc");
  sys->options.local_echo = true;
  for (int turn = 0; turn < 1000; ++turn) {
    uint16_t before = pc();
    MainLoopTurn(system());
    // The label at 0 leads to the GOTO at 1, which leads back to 0. Running two commands in one
    // turn would leave pc where it was and fail here.
    ASSERT_EQ(pc(), before == 0 ? 1 : 0) << "one command per turn";
  }
  EXPECT_TRUE(running());
  EXPECT_EQ(sys.host.keyboard.Remaining(), 0u) << "typed keys reached the line while the program ran";
  // The label was resolved once into a backward JumpReference of 1 line.
  EXPECT_EQ(ArgumentBytes(1, 3), std::string("\x02\x01\x00", 3));
}

TEST_F(InterpreterTest, InterruptNotConsumedIsTakenAgain) {
  LoadRunning(Program({"INTSET \"HANDLER,A\"", "LABEL \"LOOP\"", "GOTO \"LOOP\"", "LABEL \"HANDLER\"", "INTRET",
                       "END \"0\""}));
  Step();  // INTSET
  script().receive[0].reception_event = true;
  Step();  // taken before LOOP: runs the HANDLER label
  EXPECT_EQ(pc(), 4);
  EXPECT_TRUE(script().interrupts.in_service[kInterruptA]);
  EXPECT_EQ(sys->options.status_word & status_bit::kInterruptA, status_bit::kInterruptA);
  Step();  // INTRET back to line 1
  EXPECT_EQ(pc(), 1);
  EXPECT_FALSE(script().interrupts.in_service[kInterruptA]);
  EXPECT_EQ(sys->options.status_word & status_bit::kInterruptA, 0);
  Step();  // the event is still raised: taken again at once
  EXPECT_EQ(pc(), 4);
  script().receive[0].reception_event = false;
  Step();
  Step();
  EXPECT_EQ(pc(), 2) << "without the event the loop runs";
}

// K is set up first and both events are raised before the same turn, so B coming first shows a
// fixed priority instead of the order of the INTSET lines. K can still interrupt B's handler,
// which puts two entries on the stack.
TEST_F(InterpreterTest, InterruptKindsTakeTurnsByPriority) {
  LoadRunning(Program({"INTSET \"KKK,K\"", "INTSET \"BBB,B\"", "LABEL \"LOOP\"", "GOTO \"LOOP\"", "LABEL \"BBB\"",
                       "INTRET", "LABEL \"KKK\"", "INTEND \"K\"", "GOTO \"LOOP\"", "END \"0\""}));
  Step();
  Step();
  script().receive[1].reception_event = true;
  sys->options.key_hit = true;
  Step();
  EXPECT_EQ(pc(), 5) << "B before K";
  Step();  // B's label runs; K is taken before INTRET
  EXPECT_EQ(pc(), 7);
  EXPECT_EQ(script().interrupts.depth, 2);
  Step();  // INTEND K: its entry leaves the stack, the program goes on
  EXPECT_EQ(script().interrupts.depth, 1);
  EXPECT_FALSE(script().interrupts.enabled[kInterruptK]);
  EXPECT_EQ(pc(), 8);
  Step();  // GOTO LOOP; B is still in service so nothing is taken
  EXPECT_EQ(pc(), 2);
  EXPECT_EQ(script().interrupts.return_kind[0], kInterruptB);
}

TEST_F(InterpreterTest, ProgramRunningPastItsLastLineStops) {
  // The GOTO jumps over the END, so the program leaves behind its last line without having run
  // one. This counts as a normal stop and gives no message.
  LoadRunning(Program({"GOTO \"LAST\"", "END \"1\"", "LABEL \"LAST\""}));
  EXPECT_EQ(Run(), 3u);
  EXPECT_FALSE(running());
  EXPECT_EQ(messages, "");
}

// An emptied string loses only the first byte of each 32-byte field, so the old text behind it
// remains. Number 191 is the last of the 192 that may be declared, which checks that clearing
// reaches the end. Open downloads and the capture follow the same keep_data flag as the memories.
TEST_F(InterpreterTest, StopProgramClearsTheDataUnlessKept) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    LoadRunning(Program({"LABEL \"X\"", "END \"0\""}));
    std::memset(script().memories.strings[5], 'x', 64);
    script().memories.numbers[191] = 9;
    script().memories.times[31].year = 2026;
    sys.host.directory.Write("DOWN.TXT", "");
    ASSERT_EQ(sys->slots.Open(slot::kDownloadA, "DOWN.TXT", 1), 0);
    sys->log.capture_open = sys->log.capture_com1 = true;
    script().loader.keep_data = keep;
    StopProgram(system());
    EXPECT_FALSE(running());
    const uint8_t* string = script().memories.strings[5];
    EXPECT_EQ(string[0], keep ? 'x' : 0);
    EXPECT_EQ(string[32], keep ? 'x' : 0) << "every 32-byte field is emptied";
    EXPECT_EQ(string[1], 'x') << "the bytes after a field's first stay";
    EXPECT_EQ(script().memories.numbers[191], keep ? 9 : 0);
    EXPECT_EQ(script().memories.times[31].year, keep ? 2026 : 0);
    EXPECT_EQ(sys->slots.IsOpen(slot::kDownloadA), keep);
    EXPECT_EQ(sys->log.capture_open, keep);
    // With keep_data set, the slot is still open at this point and has to be closed by hand. The
    // flag is reset as well, so later stops clear again.
    sys->slots.Close(slot::kDownloadA);
    script().loader.keep_data = false;
  }
}

// A screen row as text, control characters as blanks.
std::string Row(System& system, int row) {
  std::string text;
  for (int column = 0; column < 80; ++column) {
    uint8_t c = system.screen.cells.Read(row, column).character;
    text += c >= 0x20 ? static_cast<char>(c) : ' ';
  }
  return text;
}

// The file is written in lower case and asked for in upper case, so the lookup must ignore case.
// Row 1 is read before the first attempt and compared after both, since a missing file and a
// finished load must each leave it unchanged.
TEST(StartupProgram, StartsWithoutPauseAndAMissingFileShowsNothing) {
  TestSystem sys;
  std::string before = Row(*sys, 1);
  EXPECT_FALSE(LoadStartupProgram(*sys, "AUTOEXEC.PRG"));
  EXPECT_EQ(Row(*sys, 1), before);
  sys.host.directory.Write("autoexec.prg", "LABEL \"AAA\"\r\nEND \"0\"\r\n");
  uint64_t start = sys.host.clock.TotalMicros();
  ASSERT_TRUE(LoadStartupProgram(*sys, "AUTOEXEC.PRG"));
  EXPECT_TRUE(sys->options.program_running);
  EXPECT_LT(sys.host.clock.TotalMicros() - start, 100'000u) << "only a menu start pauses to let the messages be read";
  EXPECT_EQ(Row(*sys, 1), before) << "the screen under the window is back";
  EXPECT_EQ(sys->script.loader.mode, LoadMode::kNormal);
}

}  // namespace
}  // namespace peliotre::testing
