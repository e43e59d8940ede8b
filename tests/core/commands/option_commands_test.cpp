/*
 * Plays an operator's keys into the command dialogs and checks the options, status bits and screen
 * they leave behind. Command queues the command key, a letter and the answers, takes off the
 * prefix and lets the dispatcher read the rest. The queued answers must be enough to end the
 * dialog, unless a clock callback types the last one while it waits. Keys left in the queue show
 * that a question was not asked or ended early. Other tests call a dialog directly and look at
 * what it returns.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/command_dispatch.h"
#include "core/menu_commands.h"
#include "core/system.h"
#include "serial/serial_fixture.h"
#include "support/case_names.h"
#include "ui/choice_dialog.h"

namespace peliotre {
namespace {

constexpr char kEnter = 0x0D;
constexpr char kEsc = 0x1B;
// The arrow keys reach a dialog as single control bytes; the page and function keys are typed as
// scan codes.
constexpr char kDown = 0x0A;
constexpr char kUp = 0x0B;

class Dialogs : public ::testing::Test {
 public:
  System& sys() { return f.system(); }
  testing::TestPlatform& host() { return f.sys.host; }
  void Type(const std::string& keys) {
    for (char c : keys) host().keyboard.Type(static_cast<uint8_t>(c));
  }
  // The command key, then the letter, as typed in terminal mode.
  void Command(const std::string& letter_and_answers) {
    Type(std::string{0x1C} + letter_and_answers);
    host().keyboard.ReadKey();  // the prefix itself is what the main loop read
    RunCommandDispatch(sys());
  }
  std::string Row(int row) { return f.Row(row); }

  testing::SerialFixture f;
};

struct FlagCase {
  char letter;
  std::string answers;
  // A pointer to a member lets one test body work on whichever flag the case names.
  bool Options::*flag;
  // Where a change is expected this is the opposite of the result, so a command that does nothing
  // fails. In the Esc case both are true, so a cleared flag would show.
  bool before;
  bool after;
};

class FlagCommands : public Dialogs, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlagCommands, SetClearOrKeepTheirFlag) {
  const FlagCase& c = GetParam();
  sys().options.*c.flag = c.before;
  Command(std::string{c.letter} + c.answers);
  EXPECT_EQ(sys().options.*c.flag, c.after);
  // The dialog read up to the last key, so no earlier one was taken as the answer.
  EXPECT_EQ(host().keyboard.Remaining(), 0u);
}

// The highlight starts on Yes, so Down and Enter choose No and clear the flag. In "31" the 3 is
// passed over and the 1 answers; after the function key's two bytes the 1 answers likewise.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlagCommands,
    ::testing::Values(FlagCase{'J', "1", &Options::local_echo, false, true},
                      FlagCase{'J', "2", &Options::local_echo, true, false},
                      FlagCase{'J', std::string{kEsc}, &Options::local_echo, true, true},
                      FlagCase{'I', "2", &Options::key_send, true, false},
                      FlagCase{'I', std::string{kDown, kEnter}, &Options::key_send, true, false},
                      FlagCase{'H', "1", &Options::lf_add, false, true},
                      // "3" is no answer: it beeps and the question stays
                      FlagCase{'H', "31", &Options::lf_add, false, true},
                      // a function key's letter is no answer either
                      FlagCase{'H', std::string{0x1C, 'O', '1'}, &Options::lf_add, false, true}),
    [](const ::testing::TestParamInfo<FlagCase>& case_info) {
      // The answers can hold control bytes, which a test name must not contain, so they go through
      // CaseName. The letter in front separates J and H, which both have a case answered with 1.
      return std::string(1, case_info.param.letter) + "_" + testing::CaseName(case_info.param.answers);
    });

TEST_F(Dialogs, ANonAnswerBeepsAndTheQuestionStays) {
  Command("J3" + std::string{kUp, kEnter});  // Up from the first wraps to "No"
  EXPECT_EQ(host().speaker.beeps, 1);
  EXPECT_FALSE(sys().options.local_echo);
}

TEST_F(Dialogs, TheQuestionIsDrawnAndTheScreenPutBack) {
  // Fills a row that the dialog will cover, so that putting the screen back can be seen.
  for (int c = 0; c < 40; ++c) sys().screen.cells.Write(1, c, Cell{'x', 0x07});
  struct Peek {
    Dialogs* test;
    std::string seen;
    uint8_t frame = 0, highlight = 0;
    static void OnAdvance(void* context) {
      auto* peek = static_cast<Peek*>(context);
      // The clock calls this repeatedly; the first picture is kept and the answer typed once.
      if (!peek->seen.empty()) return;
      peek->seen = peek->test->Row(0) + "|" + peek->test->Row(1) + "|" + peek->test->Row(2);
      peek->frame = peek->test->sys().screen.cells.Read(0, 0).attribute;
      peek->highlight = peek->test->sys().screen.cells.Read(1, 5).attribute;
      peek->test->Type("1");
    }
  } peek{this, ""};
  host().clock.SetOnAdvance(&Peek::OnAdvance, &peek);
  // No answer is queued: the wait moves the clock, and the callback types the 1 that ends the
  // dialog.
  Command("J");
  EXPECT_EQ(peek.seen.substr(0, 26), " Does the local echo back?") << peek.seen;
  EXPECT_NE(peek.seen.find("| Yes = 1|"), std::string::npos) << peek.seen;
  EXPECT_NE(peek.seen.find("| No  = 2"), std::string::npos) << peek.seen;
  // The frame is green reverse, the highlight yellow reverse on the first label.
  EXPECT_EQ(peek.frame, 0x20);
  EXPECT_EQ(peek.highlight, 0x60);
  EXPECT_TRUE(sys().options.local_echo);
  EXPECT_EQ(Row(1), std::string(40, 'x'));
}

TEST_F(Dialogs, FunctionKeyEndsAChoiceDialogWithItsLetter) {
  host().keyboard.TypeScan(scan::kF1 + 7);  // F8
  ChoiceDialog dialog;
  dialog.title = " test";
  // Called directly, the dialog ends on a function key and returns its letter, O for F8. F1 gives
  // 1Ch, the command key itself.
  EXPECT_EQ(RunChoiceDialog(sys(), dialog), 'O');
  host().keyboard.TypeScan(scan::kF1);
  EXPECT_EQ(RunChoiceDialog(sys(), dialog), 0x1C);
}

TEST_F(Dialogs, EdgeReportAndPageKeys) {
  static const char items[3][4] = {"one", "two", "six"};
  ChoiceDialog dialog;
  dialog.items = items[0];
  // Three letters and the closing zero: the dialog gets a pointer to the first item and steps from
  // one to the next by this distance.
  dialog.item_distance = 4;
  dialog.item_count = 3;
  dialog.last_selectable = 3;
  dialog.bottom = 5;
  dialog.edge_report = true;
  // PgDn brings the highlight to item 3, and Down from there would leave the list. With
  // edge_report set the dialog then returns to its caller instead of wrapping round, and the
  // highlight stays on 3.
  host().keyboard.TypeScan(scan::kPgDn);
  Type(std::string{kDown});
  EXPECT_EQ(RunChoiceDialog(sys(), dialog), kEdgeBelow);
  EXPECT_EQ(dialog.highlight, 3);
  // The same dialog goes on from item 3: PgUp leads to item 1, and Up from there reports the upper
  // edge.
  host().keyboard.TypeScan(scan::kPgUp);
  Type(std::string{kUp});
  dialog.redraw_only = true;
  EXPECT_EQ(RunChoiceDialog(sys(), dialog), kEdgeAbove);
  // The highlight stayed on item 1, so Down leads to item 2 and Enter answers with its digit.
  Type(std::string{kDown, kEnter});
  EXPECT_EQ(AnswerOf(dialog, RunChoiceDialog(sys(), dialog)), '2');
}

struct FlowCase {
  std::string answers;
  // Counted from zero: 1 is COM2.
  uint8_t port;
  bool repeat;
  uint16_t status;
};

class FlowSetting : public Dialogs, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(FlowSetting, ChangesPortOrRepeaterWithTheirStatusBits) {
  const FlowCase& c = GetParam();
  Command("T" + c.answers);
  EXPECT_EQ(sys().options.current_port, c.port);
  EXPECT_EQ(sys().options.repeat_on, c.repeat);
  EXPECT_EQ(sys().options.status_word.load(), c.status);
}

// The first answer picks the port question or the repeater question, the second answers it. "12"
// selects COM2 and sets 0200h; "21" turns the repeater on and sets 0100h. Esc at either level
// leaves port, repeater and status bits alone.
INSTANTIATE_TEST_SUITE_P(Cases, FlowSetting,
                         ::testing::Values(FlowCase{"12", 1, false, 0x0200}, FlowCase{"21", 0, true, 0x0100},
                                           FlowCase{"1" + std::string{kEsc}, 0, false, 0},
                                           FlowCase{"2" + std::string{kEsc}, 0, false, 0},
                                           FlowCase{std::string{kEsc}, 0, false, 0}),
                         [](const ::testing::TestParamInfo<FlowCase>& case_info) {
                           return "Keys" + testing::CaseName(case_info.param.answers);
                         });

TEST_F(Dialogs, FlowSettingBackToComOneClearsItsBit) {
  // Sets the bit first, so that the zero below shows it was cleared.
  Command("T12");
  Command("T11");
  EXPECT_EQ(sys().options.current_port, 0);
  EXPECT_EQ(sys().options.status_word.load(), 0);
}

TEST_F(Dialogs, EndOfProgramWithoutAProgramOnlyTellsSo) {
  uint64_t before = host().clock.TotalMicros();
  Command("D1");
  // The key left over is the 1, which no question took.
  EXPECT_EQ(host().keyboard.Remaining(), 1u);  // no question was asked
  // The message holds the screen for at least a second of simulated time.
  EXPECT_GE(host().clock.TotalMicros() - before, 1'000'000u);
}

TEST_F(Dialogs, EndOfProgramAsksAndStopsTheRunningProgram) {
  sys().options.program_running = true;
  Command("D2");
  EXPECT_TRUE(sys().options.program_running);
  // Taken before the program is ended, to show that the closing message leaves the current colour
  // as it was.
  uint8_t colour = sys().screen.state.current_attribute;
  Command("D1");
  EXPECT_FALSE(sys().options.program_running);
  bool shown = false;
  for (int row = 0; row < 24; ++row) shown = shown || Row(row).find("Program operation end") != std::string::npos;
  EXPECT_TRUE(shown);
  EXPECT_EQ(sys().screen.state.current_attribute, colour);
}

TEST_F(Dialogs, EndOfProgramDropsTheMemoriesEvenOfAProgramStartedToKeepThem) {
  sys().options.program_running = true;
  sys().script.loader.keep_data = true;  // started with load option R
  sys().script.memories.numbers[3] = 77;
  Command("D1");
  EXPECT_FALSE(sys().options.program_running);
  // The memories are cleared although keep_data was set, and the flag itself goes too.
  EXPECT_EQ(sys().script.memories.numbers[3], 0);
  EXPECT_FALSE(sys().script.loader.keep_data);
}

TEST_F(Dialogs, LineCutActsOnComOneWhateverThePort) {
  sys().options.current_port = 1;
  f.line(0).Feed("pending");
  f.Pump(0);
  // Read after the bytes are in and just before the command, so a higher count can come from the
  // command alone.
  int configured = f.line(0).configure_count;
  Command("E1");
  EXPECT_EQ(f.Received(0), "");  // rings emptied
  EXPECT_GT(f.line(0).configure_count, configured);  // settings applied again
}

TEST_F(Dialogs, ExitQuestion) {
  // The question is called directly, so its answer is typed without the command key or a letter.
  // Just 1 means yes; Esc counts as a no.
  Type("2");
  EXPECT_FALSE(CommandExitQuestion(sys()));
  Type(std::string{kEsc});
  EXPECT_FALSE(CommandExitQuestion(sys()));
  Type("1");
  EXPECT_TRUE(CommandExitQuestion(sys()));
}

TEST_F(Dialogs, HighSpeedQuestion) {
  Type(std::string{kDown, kEnter});
  // This question returns the digit of the chosen item instead of setting a flag.
  EXPECT_EQ(AskHighSpeedSend(sys()), '2');
}

TEST_F(Dialogs, TheBackgroundStepRunsWhileAQuestionWaits) {
  struct Late {
    Dialogs* test;
    int advances = 0;
    static void OnAdvance(void* context) {
      auto* late = static_cast<Late*>(context);
      // The answer comes at the fiftieth clock advance. Until then the dialog waits, and at least
      // fifty background steps must have run by the time it closes.
      if (++late->advances == 50) late->test->Type("1");
    }
  } late{this};
  host().clock.SetOnAdvance(&Late::OnAdvance, &late);
  unsigned long before = sys().background_steps;
  Command("J");
  EXPECT_TRUE(sys().options.local_echo);
  EXPECT_GE(sys().background_steps - before, 50u);
}

}  // namespace
}  // namespace peliotre
