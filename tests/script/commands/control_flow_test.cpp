// The control-flow commands: jumps, subroutines, switches, interrupt
// handlers, END and RUN.
#include <gtest/gtest.h>

#include "script/script_fixture.h"

namespace peliotre::testing {
namespace {

class ControlFlowTest : public ScriptTest {
 protected:
  // Loads a program that must pass the check, then drops the load's messages so that a test
  // compares only what the run prints. A failed ASSERT leaves this helper but not the calling
  // test.
  void LoadRunning(const std::string& source) {
    ASSERT_EQ(Load(source, LoadMode::kQuietChecked), 0) << messages;
    ASSERT_TRUE(running());
    messages.clear();
  }
};

TEST_F(ControlFlowTest, GotoForwardAndLabelErrors) {
  // Had the jump not happened, END 1 on the next line would have printed its end message.
  LoadRunning(Program({"GOTO \"AB\"", "END \"1\"", "LABEL \"AB\"", "END \"0\""}));
  Run();
  EXPECT_EQ(messages, "") << "END 0 at line 3 stops silently";
  // A label of one letter is accepted as a LABEL elsewhere in these tests, but GOTO refuses to use
  // it.
  EXPECT_EQ(Load(Program({"GOTO \"A\"", "LABEL \"A\"", "END \"0\""}), LoadMode::kQuietChecked), 1);
  EXPECT_NE(messages.find("GOTOmistake is found in the command\r\n"), std::string::npos) << messages;
  // A name that no LABEL declares is reported by itself, in red, instead of the command error.
  EXPECT_EQ(Load(Program({"GOTO \"NOWHERE\"", "END \"0\""}), LoadMode::kQuietChecked), 1);
  EXPECT_NE(messages.find("\x1b[31mNOWHERE\r\n"), std::string::npos) << messages;
}

TEST_F(ControlFlowTest, MjmpMovesByTheMemoryValue) {
  struct Case {
    uint16_t value;
    uint16_t landing;
  } cases[] = {{0, 2}, {1, 2}, {3, 4}, {100, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    LoadRunning(Program({"MEM \"STEP\"", "MJMP \"STEP\"", "LABEL \"L2\"", "LABEL \"L3\"", "LABEL \"L4\"",
                         "LABEL \"L5\"", "END \"0\""}));
    // Set after the load and before the first step; the MEM line that runs next leaves the value
    // alone.
    script().memories.numbers[0] = c.value;
    Step();
    Step();
    EXPECT_EQ(pc(), c.landing);
  }
}

TEST_F(ControlFlowTest, SixteenNestedGosubsWorkTheSeventeenthStops) {
  // The chain: each subroutine calls the next, so the depth reaches n.
  auto chain = [](int depth) {
    std::string text = "GOSUB \"SUB0\"\r\nEND \"1\"\r\n";
    for (int i = 0; i < depth; ++i) {
      text += "LABEL \"SUB" + std::to_string(i) + "\"\r\n";
      // The innermost subroutine makes no call, so the first GOSUB and the ones in the chain add
      // up to exactly the depth.
      if (i + 1 < depth) text += "GOSUB \"SUB" + std::to_string(i + 1) + "\"\r\n";
      text += "RETURN\r\n";
    }
    return text;
  };
  LoadRunning(chain(16));
  Run();
  EXPECT_EQ(messages, "\x1b[46mProgram operation end \r\n") << "all 16 returned to the END";
  // The check pass accepts this program, because nesting shows only at run time; the seventeenth
  // GOSUB, inside SUB15, finds no room and stops the program.
  LoadRunning(chain(17));
  Run();
  EXPECT_EQ(messages, "\x1b[41mGOSUBmistake is found in the command\r\n\x1b[m\x1b[41m error!! \r\n");
  EXPECT_FALSE(running());
}

TEST_F(ControlFlowTest, ReturnWithoutGosubStops) {
  LoadRunning(Program({"RETURN", "END \"0\""}));
  Run();
  EXPECT_EQ(messages, "\x1b[41mRETURNmistake is found in the command\r\n\x1b[m\x1b[41m error!! \r\n");
  EXPECT_FALSE(running());
}

TEST_F(ControlFlowTest, GosubResolvesOnItsFirstRun) {
  LoadRunning(Program({"GOSUB \"SUB\"", "GOSUB \"SUB\"", "END \"0\"", "LABEL \"SUB\"", "RETURN"}));
  EXPECT_EQ(Argument(0), "SUB") << "the check pass only checks the label";
  Run();
  EXPECT_FALSE(running());
  EXPECT_EQ(ArgumentBytes(0, 3), std::string("\x01\x03\x00", 3));
  EXPECT_EQ(ArgumentBytes(1, 3), std::string("\x01\x02\x00", 3));
}

TEST_F(ControlFlowTest, SwitchesSetTestAndClear) {
  LoadRunning(Program({"MEM \"ONE\"", "SWITCH \"95,#1\"", "SWITCH \"88,ONE\"", "SWITCH \"00,#H1\"",
                       "SWINI \"L\"", "LABEL \"X\"", "END \"0\""}));
  script().memories.numbers[0] = 5;
  Step();
  Step();
  // Eight switches share a byte, the lowest number in the top bit: 95 is byte 11, bit 01h, and 88
  // is the same byte, bit 80h.
  EXPECT_EQ(script().memories.switches[11], 0x01);
  Step();
  EXPECT_EQ(script().memories.switches[11], 0x81);
  Step();
  EXPECT_EQ(script().memories.switches[0], 0x80) << "switch 00 is the first byte's top bit";
  Step();
  // The letter picks the byte, A being byte 0, so L clears byte 11 with switches 88 to 95 and
  // leaves switch 00 on.
  EXPECT_EQ(script().memories.switches[11], 0);
  EXPECT_EQ(script().memories.switches[0], 0x80);

  LoadRunning(Program({"SWITCH \"07,#0\"", "SWGOTO \"07\"", "END \"1\"", "SWITCH \"07,#2\"", "SWGOTO \"07\"",
                       "END \"0\"", "END \"1\""}));
  Run();
  EXPECT_EQ(messages, "") << "switch 07 off skips the first END 1, on runs END 0";
}

TEST_F(ControlFlowTest, SwitchArgumentErrorsFailTheCheckPass) {
  // Many entries sit just past a limit that the accepted list below touches: switch 96 against 95,
  // or a RUN name of 31 characters against 30. Others break the form, such as a one-digit switch
  // number, or use a name that is not declared.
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

TEST_F(ControlFlowTest, NamesStartingWithAControlByteAreRefused) {
  // Such a name would read as an already resolved reference.
  EXPECT_EQ(Load(Program({"LABEL \"\tLOOP\"", "GOTO \"\tLOOP\"", "END \"0\""}), LoadMode::kQuietChecked), 1);
  EXPECT_NE(messages.find("GOTOmistake"), std::string::npos) << messages;
  // The escape ends before the N because N is no hex digit; a name starting with A to F would be
  // swallowed into the byte.
  EXPECT_EQ(Load(Program({"WMEM \"\x01NAME\"", "RUN \"$\x01NAME\"", "END \"0\""}), LoadMode::kQuietChecked), 1);
  EXPECT_NE(messages.find("RUNmistake"), std::string::npos) << messages;
}

TEST_F(ControlFlowTest, IntsetKeepsTheFirstHandler) {
  LoadRunning(Program({"INTSET \"FIRST,A\"", "INTSET \"SECOND,A\"", "LABEL \"FIRST\"", "LABEL \"SECOND\"",
                       "END \"0\""}));
  Step();
  Step();
  EXPECT_EQ(script().interrupts.handler_line[kInterruptA], 2);
}

TEST_F(ControlFlowTest, EndMessages) {
  LoadRunning(Program({"LABEL \"X\"", "END \"1\""}));
  Run();
  EXPECT_EQ(messages, "\x1b[46mProgram operation end \r\n");
  LoadRunning(Program({"LABEL \"X\"", "END \"0\""}));
  Run();
  EXPECT_EQ(messages, "");
  EXPECT_FALSE(running());
}

class RunTest : public ControlFlowTest {
 protected:
  void SetUp() override {
    // The loaded program loops for good, so running() stays true after the RUN and the memories
    // can be looked at.
    sys.host.directory.Write("NEXT.PRG", Program({"MEM \"KEPT\"", "LABEL \"WAIT\"", "GOTO \"WAIT\"", "END \"0\""}));
  }
  // Fills a number and a switch byte before the RUN, so a test can see whether they survive the
  // change of program.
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
  // The calling program has three commands, so four prove that NEXT.PRG took its place.
  EXPECT_EQ(script().program.command_count, 4);
  // VALUE and KEPT are different names; the value carries over by the place of the declaration,
  // not by its name.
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
  // The memory supplies the whole argument, option included, and is read when RUN executes, so it
  // can be set after the load.
  std::strcpy(reinterpret_cast<char*>(script().memories.strings[0]), "NEXT,D");
  Step();
  Step();
  EXPECT_TRUE(running());
  EXPECT_EQ(script().program.command_count, 4);
}

TEST_F(RunTest, AnExtensionIsNotExpected) {
  RunWith("NEXT.PRG");
  EXPECT_FALSE(running());
  // The extension is added to whatever name is given, so this file does not exist. The caller is
  // already stopped by then and does not go on to its END.
  EXPECT_STREQ(script().loader.program_file_name, "NEXT.PRG.PRG");
  EXPECT_EQ(messages, "\r\n\x1b[41m Error in operation of file\r\n\x1b[43m Program operation end \r\n");
}

}  // namespace
}  // namespace peliotre::testing
