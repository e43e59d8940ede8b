// The " DOS" list and the run operation on the test platform: which tail
// the interpreter gets, the key wait, editing an entry in place, and the
// error digit of an interpreter that cannot start.
#include "dos/dos_shell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/menu_commands.h"
#include "screen/display.h"
#include "screen/video.h"
#include "support/test_platform.h"

namespace peliotre::testing {
namespace {

// Drives the list through CommandDos and the run operation through RunCommandInterpreter, with a
// test child that records the shell and the tail it was given. Keys are queued before the call,
// because the command returns only once the list is left. What shows on the screen in between is
// seen by Look, which the test clock calls as it advances: it answers the key prompt and notes a
// watched text. Edited entries stay in the system's start-up settings, so tests with several runs
// must allow for them or reset them.
constexpr char kPrompt[] = "Please push some keys that return to PELIOTRE";

class DosShellTest : public ::testing::Test {
 protected:
  // The list's first entry is the plain interpreter and has no text here, so dos_menu[0] is entry
  // 2 and the empty dos_menu[1] is entry 3.
  DosShellTest() {
    std::strcpy(sys->startup.dos_menu[0], "DIR");
    std::strcpy(sys->startup.dos_menu[1], "");
    std::strcpy(sys->startup.dos_menu[2], "type a.txt | more");
    sys.host.clock.SetOnAdvance(Look, this);
  }
  // The hook holds a pointer to this object. It is taken off first because sys, declared before
  // the other members, is destroyed after them, and a late clock step would reach a dead string.
  ~DosShellTest() override { sys.host.clock.SetOnAdvance(nullptr, nullptr); }

  std::string Row(int row) {
    std::string text;
    for (int column = 0; column < kScreenColumns; ++column)
      text += static_cast<char>(sys->screen.cells.Read(row, column).character);
    size_t end = text.find_last_not_of(std::string(" \0", 2));
    return end == std::string::npos ? "" : text.substr(0, end + 1);
  }
  // Looks at one row at a time, so a text that wraps onto the next row is not found.
  bool ScreenHolds(const std::string& text) {
    for (int row = 0; row < kScreenRows; ++row)
      if (Row(row).find(text) != std::string::npos) return true;
    return false;
  }
  // Whenever the code waits on the clock: note the prompt and answer it.
  static void Look(void* context) {
    auto* test = static_cast<DosShellTest*>(context);
    // Answers once for each reset of prompt_seen. Without the flag, each clock step with the
    // prompt still up would queue another "k", which the list would later read as typing.
    if (test->ScreenHolds(kPrompt) && !test->prompt_seen) {
      test->prompt_seen = true;
      test->sys.host.keyboard.TypeText("k");
    }
    if (test->ScreenHolds(test->watched)) test->watched_seen = true;
  }
  void Type(std::initializer_list<uint16_t> keys) {
    for (uint16_t key : keys) sys.host.keyboard.Type(key);
  }
  // S builds a key with a scan code and no character, C one with a character and no scan code.
  static uint16_t S(uint8_t scan_code) { return KeyWord(scan_code, 0); }
  static uint16_t C(char c) { return KeyWord(0, static_cast<uint8_t>(c)); }

  TestSystem sys;
  bool prompt_seen = false;
  // The default is a control character rather than an empty string, which would be found on the
  // first row at once.
  std::string watched = "\x01";
  bool watched_seen = false;
};

TEST_F(DosShellTest, EachEntryRunsTheInterpreterWithItsTail) {
  struct Case {
    const char* name;
    // Down n times selects entry n + 1. An entry with text runs as "/C " plus that text and waits
    // for a key afterwards; one without text runs with an empty tail and does not wait.
    int downs;
    const char* tail;
    bool waits;
  } cases[] = {
      {"entry_1_interactive", 0, "", false},
      {"entry_2_command_line", 1, "/C DIR", true},
      {"entry_3_empty_is_interactive", 2, "", false},
      {"entry_4_exactly_as_given", 3, "/C type a.txt | more", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one system, so the run count and the prompt flag start afresh; a flag left
    // set would keep Look from answering the next prompt.
    sys.host.child.runs = 0;
    prompt_seen = false;
    for (int i = 0; i < c.downs; ++i) Type({S(scan::kDown)});
    Type({C('\r')});
    CommandDos(*sys);
    EXPECT_EQ(sys.host.child.runs, 1);
    EXPECT_EQ(sys.host.child.last_shell, "C:\\COMMAND.COM") << "the start-up setting's path";
    EXPECT_EQ(sys.host.child.last_tail, c.tail);
    EXPECT_EQ(prompt_seen, c.waits);
    EXPECT_EQ(sys.host.keyboard.Remaining(), 0u);
  }
}

TEST_F(DosShellTest, TheScreenAndTheCursorComeBackAsTheyWere) {
  SetCursor(sys->screen, 10, 3);
  PutString(sys->screen, "terminal");
  // With the cursor hidden beforehand, a command that simply turned it on when leaving would be
  // caught.
  HideCursor(sys->screen);
  Type({S(scan::kDown), C('\r')});
  CommandDos(*sys);
  EXPECT_EQ(Row(10), "   terminal");
  EXPECT_EQ(Row(1), "") << "the list is gone";
  EXPECT_NE(sys->screen.state.cursor_hidden, 0);
  EXPECT_EQ(Row(24), "") << "the last row is cleared after the key wait";
}

TEST_F(DosShellTest, ALetterOnEntryOneDoesNothingAndOnAnotherEntryStartsEditingIt) {
  // The "x" is dropped on entry 1, two Downs reach entry 3, "l" opens the edit and counts as its
  // first letter, and Enter both ends the edit and runs "/C ls".
  Type({C('x'), S(scan::kDown), S(scan::kDown), C('l'), C('s'), C('\r')});
  CommandDos(*sys);
  EXPECT_EQ(std::string(sys->startup.dos_menu[1]), "ls") << "entry 3 edited, its first key included";
  EXPECT_EQ(sys.host.child.last_tail, "/C ls") << "Enter runs the entry as edited";
  // The edit stays; Up in the field moves to the entry above, ESC leaves.
  sys.host.child.runs = 0;
  // The "!" is added behind the stored "ls", so starting an edit by typing does not clear the
  // entry.
  Type({S(scan::kDown), S(scan::kDown), C('!'), S(scan::kUp), C('\x1b')});
  CommandDos(*sys);
  EXPECT_EQ(std::string(sys->startup.dos_menu[1]), "ls!");
  EXPECT_EQ(sys.host.child.runs, 0) << "nothing ran";
}

// A function key is no text: pressed on an entry or while it is edited, its
// letter never lands in the entry, the edit so far is kept and the list stays.
TEST_F(DosShellTest, AFunctionKeyPutsNoLetterIntoAnEntry) {
  // The key arrays live as long as the cases array, because it is initialized in place with
  // braces. A Case copied out of this scope would be left with a dangling list.
  struct Case {
    const char* name;
    std::initializer_list<uint16_t> keys;
    const char* entry;
  } cases[] = {
      {"f5_while_editing", {S(scan::kDown), S(scan::kDown), C('a'), S(scan::kF1 + 4), C('b'), C('\x1b')}, "ab"},
      {"f9_while_editing", {S(scan::kDown), S(scan::kDown), C('a'), S(scan::kF1 + 8), C('\x1b')}, "a"},
      {"f5_on_the_list", {S(scan::kDown), S(scan::kDown), S(scan::kF1 + 4), C('\x1b')}, ""},
      {"alt_h_on_the_list_then_typing", {S(scan::kDown), S(scan::kDown), S(scan::kAltH), C('c'), C('\x1b')}, "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An edit outlives the list even when ESC leaves it, so each case has to start from an empty
    // entry.
    std::strcpy(sys->startup.dos_menu[1], "");
    sys.host.child.runs = 0;
    Type(c.keys);
    CommandDos(*sys);
    EXPECT_EQ(std::string(sys->startup.dos_menu[1]), c.entry);
    EXPECT_EQ(sys.host.child.runs, 0) << "nothing ran";
    EXPECT_EQ(sys.host.keyboard.Remaining(), 0u) << "ESC left the list";
  }
}

TEST_F(DosShellTest, AnInterpreterThatCannotStartShowsItsErrorDigitAndReturns) {
  // A negative exit code makes the test child report a failed start: -2 is shown as the digit 2,
  // and the child's return code stays 0.
  sys.host.child.exit_code = -2;
  // The digit is gone again when the command returns, so only Look can witness it.
  watched = "2";
  Type({C('\r')});
  CommandDos(*sys);
  EXPECT_TRUE(watched_seen) << "the DOS error code as one digit";
  EXPECT_EQ(Row(0), "") << "then the screen is restored";
  EXPECT_EQ(sys->dos.child_return_code, 0);
}

TEST_F(DosShellTest, RunModesReleaseThePortsAndWaitForAKey) {
  struct Case {
    uint8_t mode;
    bool waits;
  } cases[] = {{run_mode::kKeepPorts, false},
               {run_mode::kReleasePorts, false},
               {run_mode::kKeyWait, true},
               {run_mode::kReleasePortsKeyWait, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    prompt_seen = false;
    sys.host.child.exit_code = 7;
    // The two results are separate: the call returns 0 for an interpreter that started, while the
    // child's own 7 lands in child_return_code.
    EXPECT_EQ(RunCommandInterpreter(*sys, "make", c.mode), 0);
    EXPECT_EQ(sys.host.child.last_tail, "/C make");
    EXPECT_EQ(prompt_seen, c.waits);
    EXPECT_EQ(sys->dos.child_return_code, 7);
  }
}

}  // namespace
}  // namespace peliotre::testing
