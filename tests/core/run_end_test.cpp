// How a run ends: the exit status from what the run recorded, the failure
// report, and when a run ends by itself.
#include "core/run_end.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/termination.h"
#include "core/command_line.h"
#include "core/main_loop.h"
#include "script/interpreter.h"
#include "script/program_stop.h"
#include "support/test_platform.h"

namespace peliotre::testing {
namespace {

// A program that declares RC and WHO, run to its END with RC set.
void RunProgramSetting(TestSystem& sys, unsigned rc) {
  sys.host.directory.Write("JOB.PRG", "MEM \"RCX\"\r\nWMEM \"WHO\"\r\nSETM \"RCX,#" + std::to_string(rc) +
                                          "\"\r\nMOVWM \"WHO,,'secret',,\"\r\nEND \"0\"\r\n");
  sys.host.keyboard.EndInput();
  ASSERT_TRUE(LoadStartupProgram(*sys, "JOB.PRG"));
  // The program has five lines; the limit of 100 steps keeps one that never ends from hanging the
  // test.
  for (int step = 0; step < 100 && sys->options.program_running; ++step) InterpreterStep(*sys);
}

struct StatusCase {
  const char* name;
  void (*arrange)(TestSystem& sys);
  const char* exit_status_memory;
  int status;
  const char* reason_part;
};

void Nothing(TestSystem&) {}
void ProgramError(TestSystem& sys) {
  sys->run.program_stop = ProgramStop::kError;
  std::snprintf(sys->run.stop_file, sizeof sys->run.stop_file, "JOB.PRG");
  std::snprintf(sys->run.stop_message, sizeof sys->run.stop_message, "stopped: error!!");
  sys->run.stop_source_line = 12;
}
// Each arrangement adds its cause to the one before: an error stop, then a failed COM2, then
// SIGTERM. The stronger cause thus has to win while the weaker ones are present too.
void PortFailedToo(TestSystem& sys) {
  ProgramError(sys);
  sys->run.port_failed[1] = true;
  std::snprintf(sys->run.port_failure[1], sizeof sys->run.port_failure[1], "COM2 absent: /dev/x: gone");
}
void SignalToo(TestSystem& sys) {
  PortFailedToo(sys);
  // Must come before the raise, since the default action of SIGTERM would end the test process.
  InstallTerminationHandlers(-1);
  std::raise(SIGTERM);
}
void EndedWithRc7(TestSystem& sys) { RunProgramSetting(sys, 7); }
void EndedWithRc300(TestSystem& sys) { RunProgramSetting(sys, 300); }
void ClosedAfterAnError(TestSystem& sys) {
  RunProgramSetting(sys, 5);
  sys->run.program_stop = ProgramStop::kError;  // an earlier program's stop
  // The close has to win over the error stop recorded above, so the case expects 5 from RCX and
  // not 1.
  sys->run.closed_by_program = true;
}

class RunStatus : public ::testing::TestWithParam<StatusCase> {
 protected:
  // The signal's record is kept for the process, not in TestSystem, so a request left by SignalToo
  // would reach the tests that follow.
  void TearDown() override { ClearTerminationRequest(); }
};

TEST_P(RunStatus, FollowsWhatTheRunRecorded) {
  const StatusCase& c = GetParam();
  TestSystem sys;
  c.arrange(sys);
  CommandLine line;
  if (c.exit_status_memory) line.exit_status_memory = c.exit_status_memory;
  RunEnd end = DecideRunEnd(*sys, line);
  EXPECT_EQ(end.status, c.status);
  EXPECT_NE(end.reason.find(c.reason_part), std::string::npos) << end.reason;
}

// An exit status holds one byte: 300 is held at 255, where cutting it to eight bits would give 44.
// SIGTERM is signal 15, reported as 128 + 15 = 143. NOPE is not declared, so the 7 in RCX is not
// used and the status is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunStatus,
    ::testing::Values(StatusCase{"NothingRan", Nothing, nullptr, 0, "operator"},
                      StatusCase{"ProgramError", ProgramError, nullptr, 1, "JOB.PRG stopped: error!! at line 12"},
                      StatusCase{"ProgramErrorOutranksExitStatus", ProgramError, "RCX", 1, "error!!"},
                      StatusCase{"PortOutranksProgram", PortFailedToo, nullptr, 4, "COM2 absent: /dev/x"},
                      StatusCase{"SignalOutranksPort", SignalToo, nullptr, 143, "SIGTERM"},
                      StatusCase{"EndGivesTheMemory", EndedWithRc7, "RCX", 7, "RCX = 7"},
                      StatusCase{"LargeValuesGive255", EndedWithRc300, "RCX", 255, "RCX = 255"},
                      StatusCase{"UndeclaredNameIsIgnored", EndedWithRc7, "NOPE", 0, "program ended"},
                      StatusCase{"WithoutTheOptionEndIsZero", EndedWithRc7, nullptr, 0, "program ended"},
                      StatusCase{"CloseGivesTheMemory", ClosedAfterAnError, "RCX", 5, "CLOSE"}),
    [](const ::testing::TestParamInfo<StatusCase>& case_info) { return std::string(case_info.param.name); });

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(FailureReport, WhollyWrittenPrivateAndWithoutTheAccessCode) {
  TestSystem sys;
  RunProgramSetting(sys, 3);
  // The access code typed into a memory must not leave in the report.
  std::memcpy(sys->options.access_code, "secret", 6);
  // memcpy wrote no terminating NUL, so the length has to say where the code ends. WHO holds the
  // same six letters, which the report must show as six stars.
  sys->options.access_code_length = 6;
  // Three bytes taken, o, k and CR, come out as 6F 6B 0D and, in the text form, with the CR
  // written \x0D. COM2 got none, yet its heading is expected.
  sys->serial.port[0].recent_taken = 3;
  std::memcpy(sys->serial.port[0].recent, "ok\r", 3);
  std::string path = sys.host.directory.File("report.txt");
  RunEnd end{1, "JOB.PRG stopped"};
  ASSERT_TRUE(WriteFailureReport(*sys, sys->screen.cells, end, path));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_NE(stat((path + ".partial").c_str(), &info), 0) << "the partial file stays behind";
  std::string text = ReadAll(path);
  for (const char* part : {"[status]\nstatus: 1\nreason: JOB.PRG stopped\n", "[screen]\n", "[program]\nfile: JOB.PRG\n",
                           "line: 5\nsource: END \"0\"\n", "[received COM1]\n", "hex:\n  6F 6B 0D\ntext: \"ok\\x0D\"\n",
                           "[received COM2]\n", "[memories]\nMEM RCX = 3\nWMEM WHO = \"******\"\n"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n--- in ---\n" << text;
  // JOB.PRG's own MOVWM line contains the word as well, so this holds only if the report leaves
  // that source line out or masks it.
  EXPECT_EQ(text.find("secret"), std::string::npos);
}

TEST(FailureReport, UnwritablePathLeavesNothing) {
  TestSystem sys;
  // The parent directories do not exist, so opening fails with ENOENT, whose system text ends the
  // expected message.
  std::string path = sys.host.directory.File("no/such/dir/report.txt");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteFailureReport(*sys, sys->screen.cells, RunEnd{1, "x"}, path));
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("cannot write the failure report " + path + ": No such file or directory"), std::string::npos)
      << said;
}

TEST(FailureReport, DueOnAnErrorOrAStatusOtherThanZero) {
  TestSystem sys;
  EXPECT_FALSE(FailureReportDue(*sys, RunEnd{0, ""}));
  EXPECT_TRUE(FailureReportDue(*sys, RunEnd{4, ""}));
  // Set on the same TestSystem after the two checks above, which need a run without an error stop.
  sys->run.program_stop = ProgramStop::kError;
  EXPECT_TRUE(FailureReportDue(*sys, RunEnd{0, ""})) << "an error stop under --exit-status 0 is still reported";
}

struct EndCase {
  const char* name;
  EndRule rule;
  bool keys_ended;
  bool program_running;
  bool ends;
};

class RunEndsByItselfWhen : public ::testing::TestWithParam<EndCase> {};

TEST_P(RunEndsByItselfWhen, TheRuleHolds) {
  const EndCase& c = GetParam();
  TestSystem sys;
  sys->run.end_rule = c.rule;
  if (c.keys_ended) sys.host.keyboard.EndInput();
  sys->options.program_running = c.program_running;
  EXPECT_EQ(RunEndsByItself(*sys), c.ends);
}

// Under kWhenIdleAndNoKeys both conditions are needed: ended keys with a running program do not
// end the run. kWhenIdle looks at the program alone, and kNever holds even when no program runs
// and no key can come.
INSTANTIATE_TEST_SUITE_P(
    Rules, RunEndsByItselfWhen,
    ::testing::Values(EndCase{"TerminalNeverByItself", EndRule::kNever, true, false, false},
                      EndCase{"HeadlessWithKeysToCome", EndRule::kWhenIdleAndNoKeys, false, false, false},
                      EndCase{"HeadlessWhileAProgramRuns", EndRule::kWhenIdleAndNoKeys, true, true, false},
                      EndCase{"HeadlessIdleAndNoKeys", EndRule::kWhenIdleAndNoKeys, true, false, true},
                      EndCase{"ExitWhenDoneWithKeysToCome", EndRule::kWhenIdle, false, false, true},
                      EndCase{"ExitWhenDoneWhileAProgramRuns", EndRule::kWhenIdle, false, true, false}),
    [](const ::testing::TestParamInfo<EndCase>& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace peliotre::testing
