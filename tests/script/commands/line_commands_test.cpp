/*
 * Runs scripts against simulated COM1 and COM2 lines and checks what the wait, test, take, send
 * and settings commands do with the bytes, the memories and the test clock. Parameterized tables
 * hold the cases: a test builds a program from a case, loads it, which also runs the check pass,
 * fills memories, then runs it while a scripted peer delivers text at given milliseconds. Received
 * bytes collect in a buffer per port, and a quiet time after the last one raises that port's
 * event, which the waits and interrupts use. Memories must be filled after the load and read
 * before the END empties them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line_fixture.h"
#include "script/command_table.h"

namespace peliotre::testing {
namespace {

// Builds text from numbers so that it can hold a zero byte, which would end a string made from a
// plain literal.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string text;
  for (int b : bytes) text += static_cast<char>(b);
  return text;
}

// --- Waiting and testing received text --------------------------------------

// Each program is followed by SEND "yes", SEND "." and END: "yes." on COM1
// means the condition held (the next line ran), "." that it was skipped.
struct WaitCase {
  // Used as the test's name, so it may hold letters, digits and underscores and must be unique.
  const char* name;
  std::vector<std::string> lines;
  std::vector<PeerLine> peer;
  const char* outcome;
  // A time-out counts changes of the seconds, and the first change may come at once or after a
  // full second. Five seconds therefore take between 4000 and 5000 ms, and the ranges allow for
  // that.
  unsigned min_ms, max_ms;  // test time the run took
};

class Waits : public LineScriptTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(Waits, TakeTheBranchInTime) {
  const WaitCase& c = GetParam();
  std::string program;
  for (const std::string& line : c.lines) program += line + "\r\n";
  program += "SEND \"yes\"\r\nSEND \".\"\r\nEND \"0\"\r\n";
  // Zero means that the check pass refused nothing. Running a refused program would make the
  // checks below meaningless.
  ASSERT_EQ(Load(program), 0) << messages;
  while (sys.host.keyboard.KeyWaiting()) sys.host.keyboard.ReadKey();
  // Keys still waiting have been read off just before, since a turn with a key takes no received
  // byte and would delay the peer's text.
  unsigned ms = RunLine(c.peer);
  EXPECT_FALSE(running());
  EXPECT_EQ(Sent(0), c.outcome) << messages;
  EXPECT_GE(ms, c.min_ms);
  EXPECT_LE(ms, c.max_ms);
}

std::vector<PeerLine> EverySecond(int port, unsigned seconds) {
  std::vector<PeerLine> peer;
  // Both ends are included: 6 seconds give seven bytes, at 0 to 6000 ms.
  for (unsigned s = 0; s <= seconds; ++s) peer.push_back({s * 1000, port, "x"});
  return peer;
}

// The quiet time is 0.35 s unless RSSTI changes it, in hundredths. "hello" at 200 ms therefore
// gives its event near 550 ms. With RSSTI "150" a byte every second never leaves 1.5 s of silence:
// plain WAIT "3" times out, while the C option waits on until 6000 + 1500 = 7500 ms. WAITW leaves
// the text in place, so the same "OK" is found twice until INRST clears it. WAIT uses up its
// event, and a second WAIT runs to its time-out.
const WaitCase kWaitCases[] = {
    {"waitw_text_in_separate_turns", {"WAITW \"#10,OK\""}, {{100, 0, "O"}, {300, 0, "K"}}, "yes.", 300, 600},
    {"waitw_silent_peer_times_out", {"WAITW \"#5,OK\""}, {}, ".", 4000, 5100},
    {"waitw_pattern_taken_literally", {"WAITW \"#3,OK#13_\""}, {{100, 0, "OK\r"}}, ".", 2000, 3100},
    {"waitw_literal_escape_text_found", {"WAITW \"#3,OK#13_\""}, {{100, 0, "xOK#13_"}}, "yes.", 100, 600},
    {"waitw_comma_in_pattern", {"WAITW \"#3,a,b\""}, {{0, 0, "xa,b"}}, "yes.", 0, 500},
    {"waitw_time_out_zero_still_matches_now", {"WAITW \"#3,A\"", "WAITW \"#0,A\""}, {{0, 0, "A"}}, "yes.", 0, 500},
    {"waitw_finds_the_same_text_again", {"WAITW \"#3,OK\"", "WAITW \"#3,OK\""}, {{0, 0, "OK"}}, "yes.", 0, 500},
    {"waitw_after_inrst_waits_anew", {"WAITW \"#3,OK\"", "INRST", "WAITW \"#2,OK\""}, {{0, 0, "OK"}}, ".", 1000, 2200},
    {"waitw_without_pattern_skips", {"WAITW \"#3\""}, {}, ".", 0, 100},
    {"waitw_reads_port1_only", {"WAITW \"#2,READY\""}, {{0, 1, "READY"}}, ".", 1000, 2100},
    {"waitwb_reads_port2", {"WAITWB \"#5,READY\""}, {{200, 1, "READY"}}, "yes.", 200, 600},
    {"wwaitw_digit_wildcards", {"WWAITW \"#3,CONNECT %%%%\""}, {{100, 0, "CONNECT 9600\r"}}, "yes.", 100, 600},
    {"wwaitw_digits_refuse_letters", {"WWAITW \"#3,CONNECT %%%%\""}, {{100, 0, "CONNECT ABCD"}}, ".", 2000, 3100},
    {"wwaitwb_any_character", {"WWAITWB \"#3,L?GIN\""}, {{0, 1, "LOGIN:"}}, "yes.", 0, 500},
    {"waitw_exact_takes_wildcards_as_text", {"WAITW \"#2,CONNECT %%%%\""}, {{0, 0, "CONNECT 9600"}}, ".", 1000, 2100},
    {"wait_event_after_quiet_time", {"WAIT \"5\""}, {{200, 0, "hello"}}, "yes.", 500, 900},
    {"wait_silent_peer_times_out", {"WAIT \"5\""}, {}, ".", 4000, 5100},
    {"waitb_event_of_port2", {"WAITB \"5\""}, {{200, 1, "hello"}}, "yes.", 500, 900},
    {"wait_ignores_the_other_port", {"WAIT \"3\""}, {{200, 1, "hello"}}, ".", 2000, 3100},
    {"wait_consumes_the_event", {"WAIT \"3\"", "WAIT \"2\""}, {{0, 0, "x"}}, ".", 1300, 2600},
    {"wait_continuation_while_text_flows", {"RSSTI \"150\"", "WAIT \"3,C\""}, EverySecond(0, 6), "yes.", 7400, 8200},
    {"wait_times_out_while_text_flows", {"RSSTI \"150\"", "WAIT \"3\""}, EverySecond(0, 6), ".", 2000, 3100},
    {"wait_event_before_it_started_is_not_taken", {"RSSTI \"0\"", "WAITW \"#3,x\"", "WAIT \"2\""}, {{0, 0, "x"}},
     ".", 1000, 2200},
    {"ifw_empty_text_skips", {"IFW \"OK\""}, {}, ".", 0, 100},
    {"ifw_decodes_escapes", {"WAIT \"2\"", "IFW \"OK#13_\""}, {{0, 0, "OK\r"}}, "yes.", 300, 600},
    {"ifw_finds_inside_the_text", {"WAIT \"2\"", "IFW \"ab\""}, {{0, 0, "xxab"}}, "yes.", 300, 600},
    {"ifw_not_found_skips", {"WAIT \"2\"", "IFW \"OK\""}, {{0, 0, "KO"}}, ".", 300, 600},
    {"wifw_wildcards", {"WAIT \"2\"", "WIFW \"OK%%\""}, {{0, 0, "xOK12"}}, "yes.", 300, 600},
    {"wifw_digit_refuses_letter", {"WAIT \"2\"", "WIFW \"OK%%\""}, {{0, 0, "OKa1"}}, ".", 300, 600},
    {"wifw_escaped_question_mark", {"WAIT \"2\"", "WIFW \"\\?\""}, {{0, 0, "a?"}}, "yes.", 300, 600},
    {"ifwb_reads_port2", {"WAITB \"2\"", "IFWB \"ok\""}, {{0, 1, "ok"}}, "yes.", 300, 600},
    {"wifwb_reads_port2", {"WAITB \"2\"", "WIFWB \"o?\""}, {{0, 1, "ok"}}, "yes.", 300, 600},
    {"ifinrs_without_event_skips", {"IFINRS"}, {}, ".", 0, 100},
    {"ifinrs_keeps_the_event", {"WAITW \"#2,abc\"", "LABEL \"LOOP\"", "IFINRS", "GOTO \"GOT\"", "GOTO \"LOOP\"",
                                "LABEL \"GOT\"", "IFINRS"},
     {{0, 0, "abc"}}, "yes.", 300, 700},
    {"ifinrsb_event_of_port2", {"WAITWB \"#2,abc\"", "LABEL \"LOOP\"", "IFINRSB", "GOTO \"GOT\"", "GOTO \"LOOP\"",
                                "LABEL \"GOT\""},
     {{0, 1, "abc"}}, "yes.", 300, 700},
    {"inrstb_clears_port2_only", {"WAITB \"2\"", "INRSTB", "IFW \"p1\"", "IFWB \"p2\""},
     {{0, 0, "p1"}, {0, 1, "p2"}}, ".", 300, 600},
    {"setinwm_r_clears_the_text", {"WMEM \"STR\"", "WAIT \"2\"", "SETINWM \"STR,AR\"", "IFW \"abc\""}, {{0, 0, "abc"}},
     ".", 300, 600},
    {"setinwmb_r_clears_port2", {"WMEM \"STR\"", "WAITB \"2\"", "SETINWMB \"STR,AR\"", "IFWB \"abc\""}, {{0, 1, "abc"}},
     ".", 300, 600},
};

INSTANTIATE_TEST_SUITE_P(LineCommands, Waits, ::testing::ValuesIn(kWaitCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(LineScriptTest, WaitPatternAndTimeOutFromMemories) {
  // The first wait takes "id=42" for the pattern "id=%%". The second looks for the percent signs
  // themselves and times out, which skips SEND "again". The run thus lasts 100 ms plus two to
  // three seconds.
  ASSERT_EQ(LoadLines({"MEM \"SECS\"", "WMEM \"PAT\"", "WWAITW \"SECS,$PAT\"", "SEND \"yes\"", "SEND \".\"",
                       "WAITW \"SECS,$PAT\"", "SEND \"again\"", "END \"0\""}),
            0)
      << messages;
  // Set after the load and before the run. SECS is the first numeric memory and PAT the first
  // string memory, each kind counting from 0.
  script().memories.numbers[0] = 3;
  SetString(0, "id=%%");
  unsigned ms = RunLine({{100, 0, "id=42"}});
  EXPECT_EQ(Sent(0), "yes.") << "the exact wait does not take % as a wildcard";
  EXPECT_GE(ms, 2000u);
  EXPECT_LE(ms, 3200u);
}

TEST_F(LineScriptTest, IfwPatternFromAStringMemory) {
  ASSERT_EQ(LoadLines({"WMEM \"PAT\"", "WAIT \"2\"", "IFW \"$PAT\"", "SEND \"yes\"", "WIFW \"$PAT\"", "SEND \"w\"",
                       "END \"0\""}),
            0);
  // As a literal argument "#13_" would become a carriage return. From a memory it stays five
  // characters. WIFW still treats the question mark as a wildcard, which matches the one received.
  SetString(0, "OK#13_?");
  RunLine({{0, 0, "OK#13_?"}});
  EXPECT_EQ(Sent(0), "yesw") << "a memory's pattern is its bytes, with no escapes decoded";
}

// The event of a burst followed by silence takes interrupt A (port 1) or B.
TEST_F(LineScriptTest, ReceptionEventTakesTheInterruptOfItsPort) {
  for (int port = 0; port < 2; ++port) {
    SCOPED_TRACE(port);
    // Drops what the first round sent, or Sent(0) would begin with the earlier "got".
    com[0]->output_count = 0;
    // The main program loops for ever, so "got" can be sent only if the interrupt jumps to HND.
    // Port 2's event needs INTSET with B.
    ASSERT_EQ(LoadLines({port == 0 ? "INTSET \"HND,A\"" : "INTSET \"HND,B\"", "LABEL \"LOOP\"", "GOTO \"LOOP\"", "END \"0\"",
                         "LABEL \"HND\"", "SEND \"got\"", "END \"0\""}),
              0)
        << messages;
    unsigned ms = RunLine({{100, port, "hi"}}, 3000);
    EXPECT_EQ(Sent(0), "got");
    // The text arrives at 100 ms and the quiet time adds 350 ms, so the event cannot come before
    // 450 ms.
    EXPECT_GE(ms, 450u);
    EXPECT_LE(ms, 700u);
  }
}

// A waiting program sleeps until the next change of the seconds it counts,
// or until a byte or a key comes, and its time-out still fires when it did
// while the loop woke every 10 ms.
struct SleepingWaitCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<PeerLine> peer;
  int most_waits;  // idle sleeps of the whole run (10 ms each, 400 and more, before)
};

class SleepingWaits : public LineScriptTest, public ::testing::WithParamInterface<SleepingWaitCase> {
 protected:
  // The test time the run took, the outcome on COM1 and the idle sleeps.
  struct Outcome {
    unsigned ms;
    std::string sent;
    int waits;
  };
  // Runs the case once, with or without the long sleeps of the main loop. Two calls then differ in
  // that setting alone.
  Outcome RunOnce(bool as_main_loop) {
    const SleepingWaitCase& c = GetParam();
    std::vector<std::string> lines = c.lines;
    for (const char* line : {"SEND \"yes\"", "SEND \".\"", "END \"0\""}) lines.push_back(line);
    std::string program;
    for (const std::string& line : lines) program += line + "\r\n";
    // An expectation and not an assertion, because an assertion of googletest returns without a
    // value and cannot stand in a function that returns an Outcome.
    EXPECT_EQ(Load(program), 0) << messages;
    while (sys.host.keyboard.KeyWaiting()) sys.host.keyboard.ReadKey();
    // Both runs start as the clock's hundredths turn to 50, so that they
    // see the seconds change at the same moments.
    while (sys.host.clock.TimeOfDay().hundredths == 50) sys.host.clock.Advance(std::chrono::microseconds(1000));
    while (sys.host.clock.TimeOfDay().hundredths != 50) sys.host.clock.Advance(std::chrono::microseconds(1000));
    // The clock was first moved off a hundredth that already read 50, and then on to the next 50.
    // Both runs thus begin at the start of that hundredth and not somewhere within it.
    idle_as_main_loop = as_main_loop;
    // The counter runs on through the whole test, so the sleeps of this run are the difference.
    int waits_before = sys.host.idle.waits;
    unsigned ms = RunLine(c.peer);
    return {ms, Sent(0), sys.host.idle.waits - waits_before};
  }
};

TEST_P(SleepingWaits, TimeOutFiresAtTheSameMomentWithFewWakeUps) {
  Outcome before = RunOnce(false);
  // Clears COM1's output, since Sent(0) would otherwise hold the texts of both runs.
  com[0]->output_count = 0;
  Outcome now = RunOnce(true);
  EXPECT_EQ(now.sent, before.sent);
  // The tolerance of 10 ms is one wake-up of the older loop, whose time-out could not fire more
  // finely than that.
  EXPECT_NEAR(static_cast<double>(now.ms), static_cast<double>(before.ms), 10.0);
  EXPECT_LE(now.waits, GetParam().most_waits);
}

// The limits leave room for about one wake-up per second and a few more. Two unmatched bytes cost
// 35 hundredths each, about 70 sleeps, which with the seconds stays under 80. TIMINKEY waits for a
// key and not for the line, but sleeps in the same way.
const SleepingWaitCase kSleepingWaitCases[] = {
    {"waitw_on_a_quiet_line", {"WAITW \"#5,OK\""}, {}, 7},
    // Each byte starts the quiet time of 0.35 s, which counts hundredths.
    {"waitw_with_text_that_does_not_match", {"WAITW \"#4,OK\""}, {{300, 0, "O"}, {2500, 0, "x"}}, 80},
    {"waitw_found_after_a_quiet_while", {"WAITW \"#9,OK\""}, {{2300, 0, "OK"}}, 6},
    {"wait_for_a_quiet_time", {"WAIT \"4\""}, {}, 6},
    {"timinkey_without_a_key", {"WMEM \"TXT\"", "TIMINKEY \"TXT,3\""}, {}, 5},
};

INSTANTIATE_TEST_SUITE_P(Programs, SleepingWaits, ::testing::ValuesIn(kSleepingWaitCases),
                         [](const ::testing::TestParamInfo<SleepingWaitCase>& param) { return param.param.name; });

// A turn with a key takes no received byte and runs no silence timer:
// typing holds the text and its event back until the keys stop.
TEST_F(LineScriptTest, TypingHoldsBackTheReceivedTextAndItsEvent) {
  ASSERT_EQ(LoadLines({"WAIT \"5\"", "SEND \"yes\"", "END \"0\""}), 0);
  // The last argument keeps keys coming for the first 1000 ms. The "x" is taken only after that,
  // and its quiet time of 350 ms then gives about 1350 ms, though the byte was there from the
  // start.
  unsigned ms = RunLine({{0, 0, "x"}}, 30000, 1000);
  // Typed keys go out on the same line before the program sends, so the end of the output is
  // compared and not the whole.
  EXPECT_EQ(Sent(0).substr(Sent(0).size() - 3), "yes");
  EXPECT_GE(ms, 1300u);
  EXPECT_LE(ms, 1600u);
}

// --- What the receive path captures -------------------------------------------

TEST_F(LineScriptTest, CapturesOnlyWhileAProgramRunsAndIgnoresNul) {
  // The twenty turns below give the system time to take these bytes off the line while no program
  // runs. None of them may appear in the text of the program loaded afterwards.
  com[0]->Feed("before");
  for (int turn = 0; turn < 20; ++turn) {
    Service();
    MainLoopTurn(system());
  }
  ASSERT_EQ(LoadLines({"LABEL \"LOOP\"", "GOTO \"LOOP\"", "END \"0\""}), 0);
  EXPECT_EQ(Received(0), "");
  std::string bytes = Bytes({'a', 0, 'b'});
  // The program never ends by itself, so the limit of 200 ms stops the run with the program still
  // loaded and its texts readable.
  RunLine({{0, 0, bytes}, {0, 1, "two"}}, 200);
  // The zero byte is left out of the text, so "a" and "b" stand next to each other.
  EXPECT_EQ(Received(0), "ab");
  EXPECT_EQ(Received(1), "two");
}

TEST_F(LineScriptTest, LoadEmptiesTheTextsAndKeepsTheQuietTimes) {
  // The quiet times belong to the ports and not to the program: they are set by running the RSSTI
  // lines and must still be there after another program is loaded. The received text does not
  // survive that load.
  ASSERT_EQ(LoadLines({"RSSTIB \"120\"", "RSSTI \"7\"", "LABEL \"LOOP\"", "GOTO \"LOOP\"", "END \"0\""}), 0);
  RunLine({{0, 0, "one"}}, 300);
  EXPECT_EQ(Received(0), "one");
  ASSERT_EQ(LoadLines({"INRSON", "END \"0\""}), 0);
  EXPECT_EQ(Received(0), "");
  EXPECT_EQ(script().receive[0].quiet_time, 7);
  EXPECT_EQ(script().receive[1].quiet_time, 120);
}

TEST_F(LineScriptTest, StopClearsThePort1EventOnly) {
  // The flags are set by hand, so the stop can be tested without receiving anything or running a
  // program.
  script().receive[0].reception_event = script().receive[1].reception_event = true;
  script().receive[0].activity = script().receive[1].activity = true;
  StopProgram(system());
  EXPECT_FALSE(script().receive[0].reception_event);
  // The event of port 2 outlives the stop, while the activity flags of both ports are cleared.
  EXPECT_TRUE(script().receive[1].reception_event);
  EXPECT_FALSE(script().receive[0].activity);
  EXPECT_FALSE(script().receive[1].activity);
}

// --- Taking received text into string memories --------------------------------

struct TakeCase {
  const char* name;
  // Runs as the second line, after the declaration. Its memory is the first string memory, index
  // 0.
  const char* command;  // the line with the memory STR
  std::string received;
  std::string memory;  // expected, read up to its 0 byte or 256 bytes
  std::string left;    // the text left in port 1's buffer
};

class TakeText : public LineScriptTest, public ::testing::WithParamInterface<TakeCase> {};

TEST_P(TakeText, MovesTheTextIntoTheMemory) {
  const TakeCase& c = GetParam();
  ASSERT_EQ(LoadLines({"WMEM \"STR\"", c.command, "END \"0\""}), 0) << messages;
  // Forgets the output of the load, so the check for silence covers just the run.
  messages.clear();
  // Shows whether a command left the memory alone. The WMEM line runs after this and does not
  // clear it.
  SetString(0, "old");
  // Puts the bytes straight into port 1's buffer, without the line, the clock or a quiet time.
  for (char ch : c.received) AppendReceived(script().receive[0], static_cast<uint8_t>(ch));
  Step();
  Step();  // the END would empty the memories
  EXPECT_EQ(messages, "");
  EXPECT_EQ(StringText(0), c.memory);
  EXPECT_EQ(Received(0), c.left);
}

// Longer than a string memory by 44 characters. The alphabet repeats every 26 letters, so the part
// from 256 begins with W and cannot be mistaken for the beginning. The tables below copy from it
// while they are initialized, so it has to be defined above them.
const std::string k300 = [] {
  std::string text;
  for (int i = 0; i < 300; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}();

// SETINWM takes one quarter of 256 bytes: A begins at 0, B at 256, D at 768. If nothing was
// received that far, the memory keeps "old", as with 200 characters and B. The buffer stays full
// unless R is given. SETINCR instead takes a line out of the buffer together with its CR:
// "AB\r\nCD" gives "AB" and leaves "\nCD". With nothing received it empties the memory.
const TakeCase kTakeCases[] = {
    {"setinwm_a_whole_text", "SETINWM \"STR,A\"", "abc", "abc", "abc"},
    {"setinwm_a_then_clear", "SETINWM \"STR,AR\"", "abc", "abc", ""},
    {"setinwm_a_empty_text_leaves_memory", "SETINWM \"STR,A\"", "", "old", ""},
    {"setinwm_b_200_characters_leaves_memory", "SETINWM \"STR,B\"", std::string(200, 'x'), "old",
     std::string(200, 'x')},
    {"setinwm_b_second_quarter", "SETINWM \"STR,B\"", k300, k300.substr(256), k300},
    {"setinwm_a_256_bytes_without_0", "SETINWM \"STR,A\"", k300, k300.substr(0, 256), k300},
    {"setinwm_d_last_quarter", "SETINWM \"STR,D\"", std::string(768, 'a') + "xyz", "xyz", std::string(768, 'a') + "xyz"},
    {"setinwm_other_letter_after_quarter", "SETINWM \"STR,AX\"", "abc", "abc", "abc"},
    {"setincr_first_line", "SETINCR \"STR\"", "AB\r\nCD", "AB", "\nCD"},
    {"setincr_text_without_cr", "SETINCR \"STR\"", "ABC", "ABC", ""},
    {"setincr_line_that_is_all_the_text", "SETINCR \"STR\"", "AB\r", "AB", ""},
    {"setincr_empty_text_empties_memory", "SETINCR \"STR\"", "", "", ""},
    {"setincr_256_without_cr", "SETINCR \"STR\"", k300, k300.substr(0, 256), k300.substr(256)},
};

INSTANTIATE_TEST_SUITE_P(LineCommands, TakeText, ::testing::ValuesIn(kTakeCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(LineScriptTest, SetinwmbAndSetincrTakeTheirPorts) {
  ASSERT_EQ(LoadLines({"WMEM \"STR\"", "WMEM \"TXT\"", "SETINWMB \"STR,A\"", "SETINCR \"TXT\"", "END \"0\""}), 0);
  for (char ch : std::string("port1\r")) AppendReceived(script().receive[0], static_cast<uint8_t>(ch));
  for (char ch : std::string("port2\r")) AppendReceived(script().receive[1], static_cast<uint8_t>(ch));
  // Four steps cover the two declarations and the two commands, and stop short of the END.
  for (int line = 0; line < 4; ++line) Step();
  // SETINWMB copies the text as it stands, with its carriage return, while SETINCR drops it from
  // "port1".
  EXPECT_EQ(StringText(0), "port2\r");
  EXPECT_EQ(StringText(1), "port1");
  EXPECT_EQ(Received(1), "port2\r") << "SETINCR works on port 1 only";
}

// --- Sending ----------------------------------------------------------------------

struct SendCase {
  const char* name;
  std::vector<std::string> lines;  // after MEM "NUM" and WMEM "STR"
  uint16_t number;                 // NUM
  std::string string;              // STR, up to 256 bytes
  // The exact bytes expected on each port. "" means that the port must stay silent.
  std::string sent[2];
};

class Sends : public LineScriptTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(Sends, PutTheBytesOnTheLine) {
  const SendCase& c = GetParam();
  // These two declarations make NUM the numeric memory 0 and STR the string memory 0, where the
  // values are stored below.
  std::string program = "MEM \"NUM\"\r\nWMEM \"STR\"\r\n";
  for (const std::string& line : c.lines) program += line + "\r\n";
  program += "END \"0\"\r\n";
  ASSERT_EQ(Load(program), 0) << messages;
  while (sys.host.keyboard.KeyWaiting()) sys.host.keyboard.ReadKey();
  script().memories.numbers[0] = c.number;
  SetString(0, c.string);
  RunLine();
  EXPECT_EQ(Sent(0), c.sent[0]);
  EXPECT_EQ(Sent(1), c.sent[1]);
  // Looks for the text of whichever port sent something. An empty string would be found on any
  // screen and make the check fail.
  EXPECT_EQ(ScreenText().find(c.sent[0].empty() ? c.sent[1] : c.sent[0]), std::string::npos) << "nothing is shown";
}

// 4660 is 0x1234: SENDM sends 0x34, with A the bytes 0x12 and 0x34, with H just 0x12. An unknown
// letter counts as no option. 0x0100 has a low byte of zero, which must still go out, so the
// expected text is built with Bytes().
const SendCase kSendCases[] = {
    {"send_escapes_no_cr_added", {"SEND \"ATD 123#13_\""}, 0, "", {"ATD 123\r", ""}},
    {"send_apostrophe_and_comma_ordinary", {"SEND \"it's, ok\""}, 0, "", {"it's, ok", ""}},
    {"sendb_port2", {"SENDB \"x#H1B_\""}, 0, "", {"", "x\x1b"}},
    {"sendwm_up_to_its_0_byte", {"SENDWM \"STR\""}, 0, "hello", {"hello", ""}},
    {"sendwm_256_bytes_without_0", {"SENDWM \"STR\""}, 0, k300.substr(0, 256), {k300.substr(0, 256), ""}},
    {"sendwm_name_ends_at_a_comma", {"SENDWM \"STR,comment\""}, 0, "hi", {"hi", ""}},
    {"sendwmb_port2", {"SENDWMB \"STR\""}, 0, "two", {"", "two"}},
    {"sendm_low_byte", {"SENDM \"NUM\""}, 4660, "", {"\x34", ""}},
    {"sendm_both_bytes_high_first", {"SENDM \"NUM,A\""}, 4660, "", {"\x12\x34", ""}},
    {"sendm_high_byte", {"SENDM \"NUM,H\""}, 4660, "", {"\x12", ""}},
    {"sendm_other_letter_is_no_option", {"SENDM \"NUM,Z\""}, 4660, "", {"\x34", ""}},
    {"sendm_zero_byte_is_sent", {"SENDM \"NUM\""}, 0x0100, "", {Bytes({0}), ""}},
    {"sendmb_port2", {"SENDMB \"NUM,A\""}, 0x4142, "", {"", "AB"}},
};

INSTANTIATE_TEST_SUITE_P(LineCommands, Sends, ::testing::ValuesIn(kSendCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Every reader of a string memory takes a 256-byte memory without a 0 byte
// as exactly its 256 bytes.
TEST_F(LineScriptTest, FullStringMemoryIsReadAsItsOwn256Bytes) {
  // A letter is sent after each reader that matched, so "wiv" shows that WAITW, IFW and WIFW all
  // took the pattern. SENDWM then sends the memory itself, and RSSET comes last because its error
  // ends the program.
  ASSERT_EQ(LoadLines({"WMEM \"FULL\"", "WMEM \"NEXT\"", "WAITW \"#3,$FULL\"", "SEND \"w\"", "IFW \"$FULL\"",
                       "SEND \"i\"", "WIFW \"$FULL\"", "SEND \"v\"", "SENDWM \"FULL\"", "RSSET \"$FULL\"",
                       "END \"0\""}),
            0);
  std::string full(256, 'Q');
  SetString(0, full);
  // Fills the second memory, so a reader that ran on past the 256 bytes would pick up "NEXT" and
  // then neither match nor send the right text.
  SetString(1, "NEXT");
  // The text around the Q's shows that the pattern is found inside a longer one. The buffer must
  // hold all 258 characters for that.
  RunLine({{0, 0, "x" + full + "x"}});
  EXPECT_EQ(Sent(0), "wiv" + full);
  EXPECT_NE(messages.find("RSSETmistake"), std::string::npos) << "256 Q's are no settings text";
}

// --- Line settings ------------------------------------------------------------------

struct SettingsCase {
  const char* name;
  std::vector<std::string> lines;
  // What each port must end with, both as its stored settings and as those applied to it. An
  // untouched port keeps Make(0x4C, 8), which one case below spells out as B9600,C8,PN,S1,XN.
  LineSettings port1, port2;
  bool error;
};

class Settings : public LineScriptTest, public ::testing::WithParamInterface<SettingsCase> {};

// Takes the settings byte, the index of the speed and the hardware flow flag, in the order of the
// structure's fields.
LineSettings Make(uint8_t settings, uint8_t baud, uint8_t hard = 0) { return LineSettings{settings, baud, hard}; }

TEST_P(Settings, ApplyAndStoreForThePort) {
  const SettingsCase& c = GetParam();
  std::string program = "WMEM \"STR\"\r\n";
  for (const std::string& line : c.lines) program += line + "\r\n";
  program += "END \"0\"\r\n";
  ASSERT_EQ(Load(program), 0) << messages;
  // Read by the "$STR" case alone. The other cases pass their settings as literal text.
  SetString(0, "B2400,PYE");
  Run();
  EXPECT_EQ(sys->serial.port[0].stored, c.port1);
  EXPECT_EQ(sys->serial.port[1].stored, c.port2);
  EXPECT_EQ(sys->serial.port[0].applied, c.port1);
  EXPECT_EQ(sys->serial.port[1].applied, c.port2);
  EXPECT_EQ(messages.find("mistake") != std::string::npos, c.error) << messages;
}

// Both ports share one working copy, and RSSET changes just the items it names. After RSSETB
// "B2400", RSSET "C7" therefore gives port 1 the speed index 6 as well, and an empty RSSET after
// RSSETB "B300" gives it index 3. The speed 115200 is written B11520.
const SettingsCase kSettingsCases[] = {
    {"rsset_all_items", {"RSSET \"B19200,C7,PYE,S2,XY\""}, Make(0xF9, 9), Make(0x4C, 8), false},
    {"rsset_defaults_spelled_out", {"RSSET \"B9600,C8,PN,S1,XN\""}, Make(0x4C, 8), Make(0x4C, 8), false},
    {"rsset_11520_is_115200", {"RSSET \"B11520\""}, Make(0x4C, 12), Make(0x4C, 8), false},
    {"rsset_hard_flow", {"RSSET \"XH\""}, Make(0x4C, 8, 1), Make(0x4C, 8), false},
    {"rssetb_port2", {"RSSETB \"B1200\""}, Make(0x4C, 8), Make(0x4C, 5), false},
    {"rsset_from_the_working_copy_of_port2", {"RSSETB \"B2400\"", "RSSET \"C7\""}, Make(0x48, 6), Make(0x4C, 6),
     false},
    {"rsset_from_a_string_memory", {"RSSET \"$STR\""}, Make(0x5C | 0x20, 6), Make(0x4C, 8), false},
    {"rsset_empty_text_applies_the_working_copy", {"RSSETB \"B300\"", "RSSET \"\""}, Make(0x4C, 3),
     Make(0x4C, 3), false},
};

INSTANTIATE_TEST_SUITE_P(LineCommands, Settings, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(LineScriptTest, RssetInvalidTextAtRunTimeChangesNothing) {
  ASSERT_EQ(LoadLines({"WMEM \"STR\"", "RSSET \"$STR\"", "END \"0\""}), 0);
  // The check pass accepts the line because it knows the memory's name but not its text. The
  // unknown item XZ is found when the command runs.
  SetString(0, "B9600,C8,XZ");
  // Kept for comparison, because a half-finished change of the working copy would leak into the
  // next RSSET of either port.
  LineSettings working_before = sys->line_work.working.line;
  Run();
  EXPECT_NE(messages.find("RSSETmistake is found in the command\r\n"), std::string::npos) << messages;
  EXPECT_NE(messages.find(" error!! "), std::string::npos) << messages;
  EXPECT_EQ(sys->line_work.working.line, working_before);
  EXPECT_EQ(sys->serial.port[0].stored, LineSettings{});
}

TEST_F(LineScriptTest, RsstiSetsTheQuietTimeOfThePort) {
  // Both values are the ends of the range: 999 is the highest accepted, and 0 means no quiet time
  // at all.
  ASSERT_EQ(LoadLines({"RSSTI \"999\"", "RSSTIB \"0\"", "END \"0\""}), 0);
  Run();
  EXPECT_EQ(script().receive[0].quiet_time, 999);
  EXPECT_EQ(script().receive[1].quiet_time, 0);
}

TEST_F(LineScriptTest, DiscntCutsTheLineForATickPause) {
  for (int port = 0; port < 2; ++port) {
    SCOPED_TRACE(port);
    // A speed other than the default, so the settings applied afterwards can only come from what
    // was stored for the port.
    sys->serial.port[port].stored = Make(0x4C, 5);
    // The device counts on from its set-up, so the one new configuration is measured against this
    // value.
    int configured = com[port]->configure_count;
    ASSERT_EQ(LoadLines({port == 0 ? "DISCNT" : "DISCNTB", "END \"0\""}), 0);
    uint64_t before = sys.host.clock.TotalMicros();
    Run();
    // The clock is the simulated one, so the pause of at least a second costs no real time.
    EXPECT_GE(sys.host.clock.TotalMicros() - before, 1'000'000u);
    EXPECT_EQ(com[port]->configure_count, configured + 1);
    // The line is ready again when the command is done: DTR is back on and the port has been
    // configured once more.
    EXPECT_TRUE(com[port]->dtr);
    EXPECT_EQ(sys->serial.port[port].applied, Make(0x4C, 5));
    EXPECT_EQ(sys->line_work.working.port, port) << "the stored settings went through the working copy";
  }
}

TEST_F(LineScriptTest, SendbrkBreaksTheNamedPort) {
  // The first letter decides and the rest is ignored, so "Bxyz" is a second break on port 2.
  ASSERT_EQ(LoadLines({"SENDBRK \"B\"", "SENDBRK \"A\"", "SENDBRK \"Bxyz\"", "END \"0\""}), 0);
  Run();
  EXPECT_EQ(com[0]->break_count, 1);
  EXPECT_EQ(com[1]->break_count, 2);
  // A break is a state that has to be switched off again. Left on, it would keep the line from
  // carrying data.
  EXPECT_FALSE(com[0]->breaking || com[1]->breaking);
}

// --- Terminal options -------------------------------------------------------------

struct OptionCase {
  const char* keyword;
  const char* argument;
  // Points to the option that the command changes, which lets one loop test them all.
  bool Options::*flag;
  bool value;
};

TEST_F(LineScriptTest, TerminalOptionsFollowTheirCommands) {
  // The flags differ in sense: INRSOFF sets receive_display_off to true, while KEYRSOFF sets
  // key_send to false. REPEAT takes its state from an argument instead of having two commands.
  const OptionCase cases[] = {
      {"INRSOFF", nullptr, &Options::receive_display_off, true},
      {"INRSON", nullptr, &Options::receive_display_off, false},
      {"KEYRSOFF", nullptr, &Options::key_send, false},
      {"KEYRSON", nullptr, &Options::key_send, true},
      {"ADDLFON", nullptr, &Options::lf_add, true},
      {"ADDLFOFF", nullptr, &Options::lf_add, false},
      {"LECBKON", nullptr, &Options::local_echo, true},
      {"LECBKOFF", nullptr, &Options::local_echo, false},
      {"REPEAT", "1", &Options::repeat_on, true},
      {"REPEAT", "0", &Options::repeat_on, false},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.keyword);
    std::string line = c.keyword;
    if (c.argument) line += std::string(" \"") + c.argument + "\"";
    ASSERT_EQ(LoadLines({line, "LABEL \"LOOP\"", "GOTO \"LOOP\"", "END \"0\""}), 0) << messages;
    // Set to the opposite first, so the test passes only if the command itself changes the flag.
    sys->options.*c.flag = !c.value;
    Step();
    EXPECT_EQ(sys->options.*c.flag, c.value);
  }
}

TEST_F(LineScriptTest, ComchgChoosesThePortThatShowsAndSends) {
  ASSERT_EQ(LoadLines({"COMCHG \"B\"", "LABEL \"LOOP\"", "GOTO \"LOOP\"", "END \"0\""}), 0);
  // Text comes in on both ports, but just the chosen one is shown. The loop keeps the program
  // running for the key that follows.
  RunLine({{0, 0, "one"}, {0, 1, "two"}}, 200);
  EXPECT_EQ(sys->options.current_port, 1);
  // Typed while the program still runs. The key must leave on port 2, the port chosen by COMCHG.
  sys.host.keyboard.TypeText("k");
  RunLine({}, 50);
  EXPECT_EQ(Sent(1), "k");
  EXPECT_NE(ScreenText().find("two"), std::string::npos);
  EXPECT_EQ(ScreenText().find("one"), std::string::npos);
  // The choice lasts beyond the program that made it, so a second program has to set it back.
  ASSERT_EQ(LoadLines({"COMCHG \"A\"", "END \"0\""}), 0);
  Run();
  EXPECT_EQ(sys->options.current_port, 0);
}

TEST_F(LineScriptTest, RepeatSendsEachPortsBytesOnTheOther) {
  ASSERT_EQ(LoadLines({"REPEAT \"1\"", "LABEL \"LOOP\"", "GOTO \"LOOP\"", "END \"0\""}), 0);
  // Both directions are tested in one run. A text that came back on its own port would be added to
  // the other's and make the comparison fail.
  RunLine({{0, 0, "to2"}, {0, 1, "to1"}}, 200);
  EXPECT_EQ(Sent(1), "to2");
  EXPECT_EQ(Sent(0), "to1");
}

TEST_F(LineScriptTest, CommandsWithoutEffectRun) {
  // RSINWM names memories that were never declared and BLSET takes any text, and still the check
  // accepts them. SEND at the end proves that the program got past all five.
  ASSERT_EQ(LoadLines({"SADDLFON", "SADDLFOFF", "BLSET \"anything\"", "BLSEND", "RSINWM \"x,y\"", "SEND \"done\"",
                       "END \"0\""}),
            0);
  // The load may have shown messages of its own, so only those of the run are counted.
  messages.clear();
  RunLine();
  EXPECT_EQ(Sent(0), "done");
  EXPECT_EQ(messages, "");
}

// --- Arguments refused by the check pass -----------------------------------------

struct RefusedCase {
  const char* name;
  const char* line;
  const char* message;  // shown before the command's own, or ""
};

class Refused : public LineScriptTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, ByTheCheckPassWithTheCommandsMessage) {
  const RefusedCase& c = GetParam();
  // One refusal is expected, that of the line under test. NUM and STR are declared so that a case
  // can name an existing memory of the wrong kind.
  ASSERT_EQ(LoadLines({"MEM \"NUM\"", "WMEM \"STR\"", c.line, "END \"0\""}), 1) << messages;
  // The keyword is the part before the first blank, as the message puts it directly in front of
  // "mistake".
  std::string keyword = std::string(c.line).substr(0, std::string(c.line).find(' '));
  EXPECT_NE(messages.find(keyword + "mistake is found in the command\r\n"), std::string::npos) << messages;
  // An empty message is found in any text, so such a case checks the command's own message alone.
  EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
  // A refused program must not start, so not even a SEND may have reached a line.
  EXPECT_EQ(Sent(0) + Sent(1), "");
  EXPECT_FALSE(running());
}

// WAIT "256" is a number but above the limit of 255, so just the command's message appears.
// "65536" no longer fits 16 bits and is reported as an improper figure before it. A time-out needs
// "#" or a declared memory, so a bare "10" fails. B115200 has one digit too many, since that speed
// is written B11520. Letters are taken in upper case only by COMCHG and RSSET.
const RefusedCase kRefusedCases[] = {
    {"send_bad_escape", "SEND \"#256_\"", ""},
    {"send_escape_without_underscore", "SEND \"AT#13\"", "figure is improper"},
    {"sendb_bad_hex_escape", "SENDB \"#HZZ_\"", "figure is improper"},
    {"sendwm_undeclared", "SENDWM \"NOPE\"", "NOPE"},
    {"sendwm_numeric_memory", "SENDWMB \"NUM\"", ""},
    {"sendwm_control_byte_name", "SENDWM \"\x01SS\"", ""},
    {"sendm_undeclared", "SENDM \"NOPE,A\"", "NOPE"},
    {"sendm_string_memory", "SENDMB \"STR\"", ""},
    {"wait_above_255", "WAIT \"256\"", ""},
    {"wait_not_a_number", "WAITB \"5s\"", "figure is improper"},
    {"wait_above_65535", "WAIT \"65536\"", "figure is improper"},
    {"waitw_above_255", "WAITW \"#256,OK\"", ""},
    {"waitw_bare_number", "WAITW \"10,OK\"", ""},
    {"waitw_undeclared_time_out", "WWAITW \"SECS,OK\"", "SECS"},
    {"waitw_undeclared_pattern", "WAITWB \"#5,$PAT\"", "PAT"},
    {"ifw_bad_escape", "IFW \"#H1G_\"", ""},
    {"ifw_undeclared_pattern", "WIFWB \"$PAT\"", "PAT"},
    {"setinwm_no_quarter", "SETINWM \"STR\"", ""},
    {"setinwm_bad_quarter", "SETINWMB \"STR,E\"", ""},
    {"setinwm_undeclared", "SETINWM \"TXT,A\"", "T"},
    {"setincr_text_after_the_name", "SETINCR \"STR,A\"", ""},
    {"setincr_short_name", "SETINCR \"ST\"", ""},
    {"rsset_six_baud_digits", "RSSET \"B115200\"", ""},
    {"rsset_unknown_item", "RSSETB \"C8,XZ\"", ""},
    {"rsset_lower_case", "RSSET \"b9600\"", ""},
    {"rsset_undeclared_memory", "RSSET \"$NOPE\"", "NOPE"},
    {"rssti_1000", "RSSTI \"1000\"", ""},
    {"rssti_not_a_number", "RSSTIB \"x\"", "figure is improper"},
    {"sendbrk_other_port", "SENDBRK \"C\"", ""},
    {"comchg_other_port", "COMCHG \"a\"", ""},
    {"repeat_other_digit", "REPEAT \"2\"", ""},
};

INSTANTIATE_TEST_SUITE_P(LineCommands, Refused, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace peliotre::testing
