#include <gtest/gtest.h>

#include "core/main_loop.h"
#include "script_fixture.h"

namespace peliotre::testing {
namespace {

class InterpreterTest : public ScriptTest {
 protected:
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
    ASSERT_EQ(pc(), before == 0 ? 1 : 0) << "one command per turn";
  }
  EXPECT_TRUE(running());
  EXPECT_EQ(sys.host.keyboard.Remaining(), 0u) << "typed keys reached the line while the program ran";
  // The label was resolved once into a backward JumpReference of 1 line.
  EXPECT_EQ(ArgumentBytes(1, 3), std::string("\x02\x01\x00", 3));
}

TEST_F(InterpreterTest, GotoForwardAndLabelErrors) {
  LoadRunning(Program({"GOTO \"AB\"", "END \"1\"", "LABEL \"AB\"", "END \"0\""}));
  Run();
  EXPECT_EQ(messages, "") << "END 0 at line 3 stops silently";
  EXPECT_EQ(Load(Program({"GOTO \"A\"", "LABEL \"A\"", "END \"0\""}), LoadMode::kQuietChecked), 1);
  EXPECT_NE(messages.find("GOTOmistake is found in the command\r\n"), std::string::npos) << messages;
  EXPECT_EQ(Load(Program({"GOTO \"NOWHERE\"", "END \"0\""}), LoadMode::kQuietChecked), 1);
  EXPECT_NE(messages.find("\x1b[31mNOWHERE\r\n"), std::string::npos) << messages;
}

TEST_F(InterpreterTest, MjmpMovesByTheMemoryValue) {
  struct Case {
    uint16_t value;
    uint16_t landing;
  } cases[] = {{0, 2}, {1, 2}, {3, 4}, {100, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    LoadRunning(Program({"MEM \"STEP\"", "MJMP \"STEP\"", "LABEL \"L2\"", "LABEL \"L3\"", "LABEL \"L4\"",
                         "LABEL \"L5\"", "END \"0\""}));
    script().memories.numbers[0] = c.value;
    Step();
    Step();
    EXPECT_EQ(pc(), c.landing);
  }
}

TEST_F(InterpreterTest, SixteenNestedGosubsWorkTheSeventeenthStops) {
  // The chain: each subroutine calls the next, so the depth reaches n.
  auto chain = [](int depth) {
    std::string text = "GOSUB \"SUB0\"\r\nEND \"1\"\r\n";
    for (int i = 0; i < depth; ++i) {
      text += "LABEL \"SUB" + std::to_string(i) + "\"\r\n";
      if (i + 1 < depth) text += "GOSUB \"SUB" + std::to_string(i + 1) + "\"\r\n";
      text += "RETURN\r\n";
    }
    return text;
  };
  LoadRunning(chain(16));
  Run();
  EXPECT_EQ(messages, "\x1b[46mProgram operation end \r\n") << "all 16 returned to the END";
  LoadRunning(chain(17));
  Run();
  EXPECT_EQ(messages, "\x1b[41mGOSUBmistake is found in the command\r\n\x1b[m\x1b[41m error!! \r\n");
  EXPECT_FALSE(running());
}

TEST_F(InterpreterTest, ReturnWithoutGosubStops) {
  LoadRunning(Program({"RETURN", "END \"0\""}));
  Run();
  EXPECT_EQ(messages, "\x1b[41mRETURNmistake is found in the command\r\n\x1b[m\x1b[41m error!! \r\n");
  EXPECT_FALSE(running());
}

TEST_F(InterpreterTest, GosubResolvesOnItsFirstRun) {
  LoadRunning(Program({"GOSUB \"SUB\"", "GOSUB \"SUB\"", "END \"0\"", "LABEL \"SUB\"", "RETURN"}));
  EXPECT_EQ(Argument(0), "SUB") << "the check pass only checks the label";
  Run();
  EXPECT_FALSE(running());
  EXPECT_EQ(ArgumentBytes(0, 3), std::string("\x01\x03\x00", 3));
  EXPECT_EQ(ArgumentBytes(1, 3), std::string("\x01\x02\x00", 3));
}

TEST_F(InterpreterTest, SwitchesSetTestAndClear) {
  LoadRunning(Program({"MEM \"ONE\"", "SWITCH \"95,#1\"", "SWITCH \"88,ONE\"", "SWITCH \"00,#H1\"",
                       "SWINI \"L\"", "LABEL \"X\"", "END \"0\""}));
  script().memories.numbers[0] = 5;
  Step();
  Step();
  EXPECT_EQ(script().memories.switches[11], 0x01);
  Step();
  EXPECT_EQ(script().memories.switches[11], 0x81);
  Step();
  EXPECT_EQ(script().memories.switches[0], 0x80) << "switch 00 is the first byte's top bit";
  Step();
  EXPECT_EQ(script().memories.switches[11], 0);
  EXPECT_EQ(script().memories.switches[0], 0x80);

  LoadRunning(Program({"SWITCH \"07,#0\"", "SWGOTO \"07\"", "END \"1\"", "SWITCH \"07,#2\"", "SWGOTO \"07\"",
                       "END \"0\"", "END \"1\""}));
  Run();
  EXPECT_EQ(messages, "") << "switch 07 off skips the first END 1, on runs END 0";
}

TEST_F(InterpreterTest, SwitchArgumentErrorsFailTheCheckPass) {
  const char* bad[] = {"SWGOTO \"96\"", "SWGOTO \"5\"", "SWGOTO \"05x\"", "SWINI \"AB\"", "SWINI \"M\"",
                       "SWITCH \"96,#1\"", "SWITCH \"1,#1\"", "SWITCH \"01#1\"", "SWITCH \"01,#x\"",
                       "SWITCH \"01,NOPE\"", "END \"2\"", "END \"01\"", "INTSET \"LLL\"", "INTSET \"LLL,C\"",
                       "INTSET \"NOPE,A\"", "INTEND \"C\"", "RUN \"\"", "RUN \"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE\"",
                       "RUN \"A\tB\"", "RUN \"$NOPE\""};
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Load(Program({"LABEL \"LLL\"", line, "END \"0\""}), LoadMode::kQuietChecked), 1);
    EXPECT_NE(messages.find("mistake is found in the command"), std::string::npos) << messages;
    EXPECT_NE(messages.find("00001\r\n"), std::string::npos) << "the failing line's index";
  }
  const char* good[] = {"SWGOTO \"95\"", "SWINI \"Z\"", "SWINI \"A\"", "INTSET \"LLL,K\"", "INTEND \"B\"",
                        "RUN \"ABCDEFGHIJKLMNOPQRSTUVWXYZABCD\"", "RUN \"NEXT,RE\""};
  for (const char* line : good) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Load(Program({"LABEL \"LLL\"", line, "END \"0\""}), LoadMode::kQuietChecked), 0) << messages;
  }
}

TEST_F(InterpreterTest, NamesStartingWithAControlByteAreRefused) {
  // Such a name would read as an already resolved reference.
  EXPECT_EQ(Load(Program({"LABEL \"\tLOOP\"", "GOTO \"\tLOOP\"", "END \"0\""}), LoadMode::kQuietChecked), 1);
  EXPECT_NE(messages.find("GOTOmistake"), std::string::npos) << messages;
  EXPECT_EQ(Load(Program({"WMEM \"\x01NAME\"", "RUN \"$\x01NAME\"", "END \"0\""}), LoadMode::kQuietChecked), 1);
  EXPECT_NE(messages.find("RUNmistake"), std::string::npos) << messages;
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

TEST_F(InterpreterTest, IntsetKeepsTheFirstHandler) {
  LoadRunning(Program({"INTSET \"FIRST,A\"", "INTSET \"SECOND,A\"", "LABEL \"FIRST\"", "LABEL \"SECOND\"",
                       "END \"0\""}));
  Step();
  Step();
  EXPECT_EQ(script().interrupts.handler_line[kInterruptA], 2);
}

TEST_F(InterpreterTest, EndMessages) {
  LoadRunning(Program({"LABEL \"X\"", "END \"1\""}));
  Run();
  EXPECT_EQ(messages, "\x1b[46mProgram operation end \r\n");
  LoadRunning(Program({"LABEL \"X\"", "END \"0\""}));
  Run();
  EXPECT_EQ(messages, "");
  EXPECT_FALSE(running());
}

TEST_F(InterpreterTest, ProgramRunningPastItsLastLineStops) {
  LoadRunning(Program({"GOTO \"LAST\"", "END \"1\"", "LABEL \"LAST\""}));
  EXPECT_EQ(Run(), 3u);
  EXPECT_FALSE(running());
  EXPECT_EQ(messages, "");
}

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
    sys->slots.Close(slot::kDownloadA);
    script().loader.keep_data = false;
  }
}

class RunTest : public InterpreterTest {
 protected:
  void SetUp() override {
    sys.host.directory.Write("NEXT.PRG", Program({"MEM \"KEPT\"", "LABEL \"WAIT\"", "GOTO \"WAIT\"", "END \"0\""}));
  }
  void RunWith(const std::string& argument) {
    LoadRunning(Program({"MEM \"VALUE\"", "RUN \"" + argument + "\"", "END \"0\""}));
    script().memories.numbers[0] = 42;
    script().memories.switches[3] = 0x10;
    Step();
    Step();  // RUN: stops, then loads NEXT.PRG on the same turn
  }
};

TEST_F(RunTest, OptionRKeepsTheMemories) {
  RunWith("NEXT,R");
  ASSERT_TRUE(running()) << messages;
  EXPECT_STREQ(script().loader.program_file_name, "NEXT.PRG");
  EXPECT_EQ(script().program.command_count, 4);
  EXPECT_EQ(script().memories.numbers[0], 42);
  EXPECT_EQ(script().memories.switches[3], 0x10);
  EXPECT_NE(messages.find("program is read"), std::string::npos) << "a RUN without E or D loads in Normal mode";
}

TEST_F(RunTest, WithoutRTheMemoriesAreCleared) {
  RunWith("NEXT");
  ASSERT_TRUE(running()) << messages;
  EXPECT_EQ(script().memories.numbers[0], 0);
  EXPECT_EQ(script().memories.switches[3], 0);
}

TEST_F(RunTest, QuietOptionsAndNameFromAStringMemory) {
  RunWith("NEXT,E");
  ASSERT_TRUE(running());
  EXPECT_EQ(messages, "") << "E loads quietly";
  LoadRunning(Program({"WMEM \"NAME\"", "RUN \"$NAME\"", "END \"0\""}));
  std::strcpy(reinterpret_cast<char*>(script().memories.strings[0]), "NEXT,D");
  Step();
  Step();
  EXPECT_TRUE(running());
  EXPECT_EQ(script().program.command_count, 4);
}

TEST_F(RunTest, AnExtensionIsNotExpected) {
  RunWith("NEXT.PRG");
  EXPECT_FALSE(running());
  EXPECT_STREQ(script().loader.program_file_name, "NEXT.PRG.PRG");
  EXPECT_EQ(messages, "\r\n\x1b[41m Error in operation of file\r\n\x1b[43m Program operation end \r\n");
}

}  // namespace
}  // namespace peliotre::testing
