// What a program leaves behind when it stops: how, where in its source, and
// its declared memories, which its stop would otherwise reset.
#include "script/program_stop.h"

#include "core/system.h"
#include "script/script_fixture.h"

namespace peliotre::testing {
namespace {

struct StopCase {
  const char* name;
  std::string source;
  ProgramStop stop;
  unsigned source_line;  // 0: not known
  const char* source_text;
};

// Used by TEST_P and by TEST_F alike. GetParam may be called only in the first, since a TEST_F has
// no parameter.
class ProgramStops : public ScriptTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ProgramStops, AreRecordedWithTheirSourceLine) {
  const StopCase& c = GetParam();
  sys.host.keyboard.EndInput();  // a refused load's key wait ends at once
  sys.host.directory.Write("JOB.PRG", c.source);
  // True for the refused sources too, so the outcome has to be read from the run record and not
  // from this result.
  ASSERT_TRUE(LoadStartupProgram(system(), "JOB.PRG"));
  Run();
  const RunRecord& run = sys->run;
  EXPECT_EQ(run.program_stop, c.stop);
  EXPECT_STREQ(run.stop_file, "JOB.PRG");
  EXPECT_EQ(run.stop_source_line, c.source_line);
  EXPECT_STREQ(run.stop_source, c.source_text);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramStops,
    ::testing::Values(
        // Comments and empty lines count as lines of the file, not as commands.
        StopCase{"CommandErrorAfterComments",
                 Program({"; a comment", "", "MEM \"RCX\"", "RETURN", "END \"0\""}), ProgramStop::kError, 4, "RETURN"},
        StopCase{"EndIsAnOrderlyStop", Program({"MEM \"RCX\"", "END \"0\""}), ProgramStop::kEnded, 2, "END \"0\""},
        StopCase{"UnknownKeywordIsRefusedAtItsLine", Program({"MEM \"RCX\"", "SETX \"RCX,#1\"", "END \"0\""}),
                 ProgramStop::kLoadFailed, 2, "SETX \"RCX,#1\""},
        StopCase{"CheckPassFaultIsRefusedAtItsLine", Program({"MEM \"RCX\"", "", "GOTO \"NOWHERE\"", "END \"0\""}),
                 ProgramStop::kLoadFailed, 3, "GOTO \"NOWHERE\""},
        StopCase{"NoEndIsRefused", Program({"MEM \"RCX\""}), ProgramStop::kLoadFailed, 0, ""}),
    [](const ::testing::TestParamInfo<StopCase>& case_info) { return std::string(case_info.param.name); });

TEST_F(ProgramStops, MemoriesSurviveTheResetOfTheStop) {
  sys.host.directory.Write("JOB.PRG", Program({"MEM \"RCX\"", "WMEM \"WHO\"", "SETM \"RCX,#7\"", "MOVWM \"WHO,,'guest',,\"",
                                               "END \"0\""}));
  ASSERT_TRUE(LoadStartupProgram(system(), "JOB.PRG"));
  Run();
  int rc = DeclaredNumericMemory(system(), "RCX");
  // Ends the test on -1, which would otherwise index outside the numbers below.
  ASSERT_GE(rc, 0);
  // SETM stored 7. The stop copies the memories before it clears them, so the 7 is found only in
  // memories_at_stop, and the names still resolve to the same index in both.
  EXPECT_EQ(script().memories.numbers[rc], 0) << "the stop resets the live memories";
  ASSERT_TRUE(script().memories_kept);
  EXPECT_EQ(script().memories_at_stop.numbers[rc], 7);
  EXPECT_EQ(DeclaredNumericMemory(system(), "WHO"), -1) << "a string memory is no numeric one";
  EXPECT_EQ(DeclaredNumericMemory(system(), "NOPE"), -1);

  std::string seen;
  // The callback receives its state through the context pointer, so the lambda captures nothing
  // and the string is passed as &seen. Numeric and string memories come through the same callback,
  // and memory.numeric tells them apart.
  ForEachDeclaredMemory(
      system(),
      [](void* context, const DeclaredMemory& memory) {
        *static_cast<std::string*>(context) += std::string(memory.numeric ? "MEM " : "WMEM ") + memory.name + ";";
      },
      &seen);
  EXPECT_EQ(seen, "MEM RCX;WMEM WHO;");
}

}  // namespace
}  // namespace peliotre::testing
