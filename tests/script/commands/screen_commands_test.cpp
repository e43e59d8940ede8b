/*
 * Runs programs of screen, keyboard, menu and status commands on a simulated host and compares the
 * screen cells, the cursor, the memories and the line reached. A test usually loads its lines
 * between two declarations and two END lines, fills the memories or queues keys, and then runs to
 * the end. Loading and running are separate steps because values and keys have to be in place
 * before the command runs. The tables in one test share one system, so a case sets up again what
 * an earlier one may have changed. Branches are read from the program counter, and the last tests
 * cover what the check refuses and that it has no visible effect.
 */
#include "editors/line_editor.h"
#include <gtest/gtest.h>

#include <chrono>

#include "command_family_fixture.h"
#include "core/command_line.h"
#include "screen/attributes.h"

namespace peliotre::testing {
namespace {

// Index among the string memories, which are counted apart from the numeric ones: TXT and NUM both
// have index 0.
constexpr unsigned kTxt = 0;
constexpr unsigned kFirstLine = 2;  // after the declarations

class ScreenCommandsTest : public CommandFamilyTest {
 protected:
  // Rows and columns count from 0 and both limits belong to the window, which makes 24 rows of 80
  // columns. Tests that change the window rely on the next test's new fixture to put it back.
  ScreenCommandsTest() { SetTextWindow(sys->screen, 0, 23, 0, 79); }
  // Two END lines follow so that a command that skips a line still lands on an END: after a lone
  // test line the program stops at kFirstLine + 1 when the next line ran and at kFirstLine + 2
  // when it was skipped.
  static std::vector<std::string> Declared(std::initializer_list<std::string> lines) {
    std::vector<std::string> all = {"WMEM \"TXT\"", "MEM \"NUM\""};
    all.insert(all.end(), lines.begin(), lines.end());
    all.push_back("END \"0\"");
    all.push_back("END \"0\"");
    return all;
  }
  // Loads the program without running it, which leaves room to set memories and keys before
  // RunToEnd. RunLines is for lines that need no such preparation.
  void StartLines(std::initializer_list<std::string> lines) { Start(Declared(lines)); }
  void RunLines(std::initializer_list<std::string> lines) {
    StartLines(lines);
    RunToEnd();
  }
  CursorPosition Cursor() { return GetCursor(sys->screen); }
  // Expected colours go through the screen's own conversion, so the tests name colour codes
  // instead of raw attribute bytes.
  DisplayAttribute ColourAttribute(uint8_t code) {
    return ToDisplayAttribute(sys->screen, ColourCodeToLogical(code, 1));
  }
  // Stores the key directly as a waiting key and bypasses the host keyboard. Both fields are
  // needed: the code tells which key, the flag that one is there.
  void Key(uint8_t key) {
    sys->options.last_key = key;
    sys->options.key_hit = true;
  }
};

// --- Output ---------------------------------------------------------------------

TEST_F(ScreenCommandsTest, OutputCommandsShowTextAndNumbers) {
  struct Case {
    const char* name;
    const char* line;
    const char* shown;
    // Shows whether a line end followed: 1 when the cursor went on to the next row, 0 when a
    // closing semicolon or the command itself kept it on the row.
    int cursor_row;
  } cases[] = {
      {"PRINTM two digits and line end", "PRINTM \"NUM\"", "07", 1},
      {"PRINTM without line end", "PRINTM \"NUM;\"", "07", 0},
      {"PRINTWM", "PRINTWM \"TXT\"", "hello", 1},
      {"PRINTWM without line end", "PRINTWM \"TXT;\"", "hello", 0},
      {"DISP comma is text", "DISP \"A,B\"", "A,B", 0},
      {"DISP escape codes", "DISP \"x#27_[2Jy\"", "y", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one screen, and loading a program does not move the cursor. Without this the
    // text after a case with a line end would begin on row 1, while the check reads row 0.
    ClearWindow(sys->screen);
    StartLines({c.line});
    Number(0) = 7;
    SetText(kTxt, "hello");
    RunToEnd();
    EXPECT_EQ(Row(0, 0, static_cast<int>(std::strlen(c.shown))), c.shown);
    EXPECT_EQ(Cursor().row, c.cursor_row);
  }
}

// Two digits are a minimum width and not a fixed one: 7 is shown as 07, but 1234 stays as it is.
// The fifth cell is compared too, so an extra character after the number would fail.
TEST_F(ScreenCommandsTest, PrintmOfLargeValuesHasNoLeadingZeros) {
  StartLines({"PRINTM \"NUM;\""});
  Number(0) = 1234;
  RunToEnd();
  EXPECT_EQ(Row(0, 0, 5), "1234 ");
}

// --- Typed input ------------------------------------------------------------------

TEST_F(ScreenCommandsTest, InputwmStoresTheTypedTextWithEscapesDecoded) {
  // An escape is #decimal_ or #Hhex_ with a value up to 255: #13_ is stored as one carriage return
  // and #H41_ as A. One that is too large or not closed stays as typed, character by character.
  // The length limit is 40 when it is left out or 0, and at most 79, so 100 asks for 79.
  struct Case {
    const char* name;
    const char* line;
    std::string before;
    std::string typed;
    std::string stored;
  } cases[] = {
      {"escape to a byte", "INPUTWM \"TXT\"", "", "AB#13_CD\r", "AB\rCD"},
      {"hexadecimal escape", "INPUTWM \"TXT\"", "", "#H41_#h62_\r", "Ab"},
      {"too large stays as typed", "INPUTWM \"TXT\"", "", "#300_\r", "#300_"},
      {"not closed stays", "INPUTWM \"TXT\"", "", "#12x#5\r", "#12x#5"},
      {"forty by default", "INPUTWM \"TXT\"", "", std::string(50, 'a') + "\r", std::string(40, 'a')},
      {"at most 79", "INPUTWM \"TXT,100\"", "", std::string(100, 'b') + "\r", std::string(79, 'b')},
      {"zero is forty", "INPUTWM \"TXT,0\"", "", std::string(50, 'c') + "\r", std::string(40, 'c')},
      {"short", "INPUTWM \"TXT,3\"", "", "abcdef\r", "abc"},
      {"present text offered", "INPUTWM \"TXT,10,C\"", "OK\r", "!\r", "OK\r!"},
      {"present text not offered without C", "INPUTWM \"TXT,10,X\"", "OK", "!\r", "!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartLines({c.line});
    SetText(kTxt, c.before);
    sys.host.keyboard.TypeText(c.typed.c_str());
    RunToEnd();
    EXPECT_EQ(Text(kTxt), c.stored);
    // Keys beyond the length limit are read and dropped: of abcdef with limit 3 the memory gets
    // abc, and def must not wait for the next input.
    EXPECT_EQ(sys.host.keyboard.Remaining(), 0u);
  }
}

// The three bytes in the memory take six cells in the field, because the carriage return is shown
// as #13_. The seventh cell is compared to see that the text ends there.
TEST_F(ScreenCommandsTest, InputwmWithCShowsControlBytesAsEscapes) {
  SetCursor(sys->screen, 3, 0);
  StartLines({"INPUTWM \"TXT,10,C\""});
  SetText(kTxt, "OK\r");
  sys.host.keyboard.TypeText("\r");
  RunToEnd();
  EXPECT_EQ(Row(3, 0, 7), "OK#13_ ");
  EXPECT_EQ(Cursor().row, 4) << "a line end follows";
}

TEST_F(ScreenCommandsTest, InputmAsksAgainUntilANumberIsTyped) {
  struct Case {
    const char* name;
    const char* typed;
    uint16_t stored;
  } cases[] = {
      {"number", "123\r", 123},
      {"letter asks again", "12a\r34\r", 34},
      {"too large asks again", "70000\r65535\r", 65535},
      {"empty is zero", "\r", 0},
      {"escape is zero", "12\x1b", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetCursor(sys->screen, 5, 10);
    StartLines({"INPUTM \"NUM\""});
    // A value that no case stores, so the two cases that expect 0 prove that INPUTM wrote it and
    // did not just leave the memory alone.
    Number(0) = 999;
    sys.host.keyboard.TypeText(c.typed);
    RunToEnd();
    EXPECT_EQ(Number(0), c.stored);
    // The refused first tries must have been read completely as well: in 12a and 34 both carriage
    // returns are used up.
    EXPECT_EQ(sys.host.keyboard.Remaining(), 0u);
    // One row below the start in row 5, also after a second try: a refused number must not cost a
    // row of its own.
    EXPECT_EQ(Cursor().row, 6);
  }
}

TEST_F(ScreenCommandsTest, InputmAsksAgainAtTheSamePlace) {
  SetCursor(sys->screen, 5, 10);
  StartLines({"INPUTM \"NUM\""});
  // The first try leaves 9x in the field. The second has to write its 7 over the 9 and blank the
  // x, which is why two cells are compared below.
  sys.host.keyboard.TypeText("9x\r7\r");
  RunToEnd();
  EXPECT_EQ(Number(0), 7);
  EXPECT_EQ(Row(5, 10, 2), "7 ") << "the field was asked again where it began";
}

// --- Keys -------------------------------------------------------------------------

TEST_F(ScreenCommandsTest, WindClosesAnOpenLineEditorFirst) {
  OpenLineEditor(system());
  ASSERT_TRUE(sys->options.line_editor_open);
  // WIND takes top, bottom, left and right counted from 1, while the window is kept counted from
  // 0: 3,20,10,70 becomes rows 2 to 19 and columns 9 to 69.
  RunLines({"WIND \"3,20,10,70,4,1\""});
  EXPECT_FALSE(sys->options.line_editor_open);
  EXPECT_EQ(Row(23, 0, 5), ".....") << "the editor's input line is emptied";
  EXPECT_EQ(sys->screen.state.window, (TextWindow{2, 19, 9, 69}));
}

TEST_F(ScreenCommandsTest, IfinkeyTakesAWaitingKeyAndNeverWaits) {
  for (bool typed : {true, false}) {
    SCOPED_TRACE(typed);
    StartLines({"IFINKEY \"TXT\""});
    if (typed) Key('q');
    SetText(kTxt, "old");
    RunToEnd();
    // With a key the condition holds and the next line runs; without one it is skipped, and the
    // text stays as it was.
    EXPECT_EQ(pc(), typed ? kFirstLine + 1 : kFirstLine + 2);
    EXPECT_EQ(Text(kTxt), typed ? "q" : "old");
    EXPECT_FALSE(sys->options.key_hit);
  }
}

TEST_F(ScreenCommandsTest, TiminkeyWaitsForAKeyUpToItsLimit) {
  struct Case {
    const char* name;
    const char* line;
    // Counted in turns of 100 ms, so 7 means a key after about 0.7 seconds of simulated time.
    int key_after_turns;  // -1: no key
    bool key_before;
    bool condition;
    double seconds_at_most;
  } cases[] = {
      {"key while waiting", "TIMINKEY \"TXT,5\"", 7, false, true, 1.0},
      {"key typed before", "TIMINKEY \"TXT,5\"", -1, true, true, 0.0},
      {"time-out", "TIMINKEY \"TXT,5\"", -1, false, false, 5.0},
      {"IFINKEY with seconds waits", "IFINKEY \"TXT,3\"", -1, false, false, 3.0},
      {"limit zero ends at the next second", "TIMINKEY \"TXT,0\"", -1, false, false, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys.host.clock.SetTime(DosTime{12, 0, 0, 0});
    StartLines({c.line});
    SetText(kTxt, "old");
    if (c.key_before) Key('k');
    // Runs the declarations first, so that the time measured below belongs to the command alone.
    StepTo(kFirstLine);
    auto start = sys.host.clock.TotalMicros();
    // While it waits, the command gives control back after each Step with the program counter
    // still on its line. The limit of 1000 turns, 100 simulated seconds, ends the test if the
    // command does not finish.
    for (int turn = 0; running() && pc() == kFirstLine && turn < 1000; ++turn) {
      if (turn == c.key_after_turns) Key('k');
      Step();
      // The simulated clock is moved on here by hand, so the waiting time does not depend on the
      // speed of the machine that runs the test.
      sys.host.clock.Advance(std::chrono::milliseconds(100));
    }
    double waited = static_cast<double>(sys.host.clock.TotalMicros() - start) / 1e6;
    EXPECT_EQ(pc(), c.condition ? kFirstLine + 1 : kFirstLine + 2);
    // A time-out empties the memory. This differs from IFINKEY without seconds, which keeps the
    // old text when there is no key.
    EXPECT_EQ(Text(kTxt), c.condition ? "k" : "");
    EXPECT_FALSE(sys->options.key_hit);
    // The clock also moves on after the Step that ends the wait, so even a key typed before
    // measures 0.1 seconds; 0.15 leaves room for that turn.
    EXPECT_LE(waited, c.seconds_at_most + 0.15);
    if (!c.condition && c.seconds_at_most > 1) {
      // A time-out may come about a second early: a limit of 5 has to take at least 3.95 seconds.
      // Limits of a second or less have no lower bound here.
      EXPECT_GE(waited, c.seconds_at_most - 1.05);
    }
  }
}

TEST_F(ScreenCommandsTest, InkeyrstClearsTheKey) {
  StartLines({"INKEYRST", "IFINKEY \"TXT\""});
  Key('z');
  RunToEnd();
  EXPECT_EQ(pc(), kFirstLine + 3) << "no key left for IFINKEY";
}

// --- Cursor, colour, window ---------------------------------------------------------

TEST_F(ScreenCommandsTest, LocateIsClampedToTheWindow) {
  // LOCATE takes row and column counted from 1, so 5;10 is row 4 and column 9 on the screen and a
  // memory holding 7 gives 6. Values past the window stop at its last row or column, and 0 gives
  // the same place as 1. In the smaller window 1,1 must give that window's corner, not the
  // screen's.
  struct Case {
    const char* name;
    const char* line;
    TextWindow window;
    int row, column;
  } cases[] = {
      {"top left", "LOCATE \"#1,#1\"", {0, 23, 0, 79}, 0, 0},
      {"semicolon", "LOCATE \"#5;#10\"", {0, 23, 0, 79}, 4, 9},
      {"beyond the screen", "LOCATE \"#30,#90\"", {0, 23, 0, 79}, 23, 79},
      {"zero", "LOCATE \"#0,#0\"", {0, 23, 0, 79}, 0, 0},
      {"inside a window", "LOCATE \"#1,#1\"", {2, 19, 9, 69}, 2, 9},
      {"memory values", "LOCATE \"NUM,NUM\"", {0, 23, 0, 79}, 6, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetTextWindow(sys->screen, c.window.top, c.window.bottom, c.window.left, c.window.right);
    StartLines({c.line});
    Number(0) = 7;
    RunToEnd();
    EXPECT_EQ(Cursor().row, c.row);
    EXPECT_EQ(Cursor().column, c.column);
  }
}

// The code has the colour in its tens and the attribute in its units, the reverse of the argument:
// #25 is attribute 2 and colour 5, so code 52. A single digit is a colour with attribute 0, so 4
// gives 40. A digit 8 or 9 leaves the colour unchanged, and the program simply goes on.
TEST_F(ScreenCommandsTest, ColorTakesItsDigitsInReverseOrder) {
  struct Case {
    const char* name;
    const char* line;
    uint16_t memory;
    int code;  // -1: unchanged
  } cases[] = {
      {"one digit", "COLOR \"#1\"", 0, 10},
      {"attribute then colour", "COLOR \"#25\"", 0, 52},
      {"memory tens are attributes", "COLOR \"NUM\"", 62, 26},
      {"memory below ten", "COLOR \"NUM\"", 4, 40},
      {"digit 8", "COLOR \"#8\"", 0, -1},
      {"digit 8 second", "COLOR \"#58\"", 0, -1},
      {"memory 80", "COLOR \"NUM\"", 80, -1},
      {"memory with 9", "COLOR \"NUM\"", 19, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from a code that no case produces, so both a change and the lack of one can be seen.
    SetColourCode(sys->screen, 33, 1);
    DisplayAttribute before = sys->screen.state.current_attribute;
    StartLines({c.line});
    Number(0) = c.memory;
    RunToEnd();
    EXPECT_EQ(pc(), kFirstLine + 1) << "never an error";
    EXPECT_EQ(sys->screen.state.current_attribute, c.code < 0 ? before : ColourAttribute(static_cast<uint8_t>(c.code)));
  }
}

TEST_F(ScreenCommandsTest, ClsClearsTheWindowOnly) {
  SetTextWindow(sys->screen, 2, 5, 0, 79);
  // Rows 0 to 7 reach past both edges of the window, so rows 1 and 6, the nearest ones outside,
  // show whether CLS went too far.
  for (int row = 0; row < 8; ++row) sys->screen.cells.Write(row, 0, Cell{'x', 0x07});
  RunLines({"CLS"});
  EXPECT_EQ(Row(1, 0, 1), "x");
  // Cells emptied by CLS read back as dots, while those that WIND blanks read back as spaces.
  EXPECT_EQ(Row(2, 0, 1), ".");
  EXPECT_EQ(Row(5, 0, 1), ".");
  EXPECT_EQ(Row(6, 0, 1), "x");
}

// The inside is rows 2 to 19 and columns 9 to 69; the frame lies one cell further out, from row 1
// to 20 and column 8 to 70. Frame colour 4 appears as code 42 and fill colour 1 as code 12.
TEST_F(ScreenCommandsTest, WindDrawsTheFrameAndFillAroundTheNewWindow) {
  // Fills all 25 rows with a known character and attribute, so that a cell which WIND did not
  // touch can be told from a blanked or coloured one.
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) sys->screen.cells.Write(row, column, Cell{'x', 0x07});
  SetCursor(sys->screen, 10, 20);
  SetColourCode(sys->screen, 60, 1);
  DisplayAttribute attribute = sys->screen.state.current_attribute;
  RunLines({"WIND \"3,20,10,70,4,1\""});
  EXPECT_EQ(sys->screen.state.window, (TextWindow{2, 19, 9, 69}));
  // The default window has to follow the new one, not just the current window.
  EXPECT_EQ(sys->screen.state.default_window, (TextWindow{2, 19, 9, 69}));
  DisplayAttribute green = ColourAttribute(42), blue = ColourAttribute(12);
  EXPECT_EQ(AttributeAt(1, 8), green);
  EXPECT_EQ(AttributeAt(20, 70), green);
  EXPECT_EQ(AttributeAt(10, 8), green);
  EXPECT_EQ(AttributeAt(0, 8), 0x07) << "nothing outside the frame";
  EXPECT_EQ(AttributeAt(10, 71), 0x07);
  EXPECT_EQ(Row(1, 8, 1), " ") << "the frame is blanked";
  EXPECT_EQ(AttributeAt(2, 9), blue);
  EXPECT_EQ(AttributeAt(19, 69), blue);
  EXPECT_EQ(Row(10, 9, 1), " ") << "the inside was blanked in 0Fh before the fill";
  // Drawing uses cursor and colour, so both must be put back to what was set before the program
  // ran.
  EXPECT_EQ(Cursor().row, 10);
  EXPECT_EQ(Cursor().column, 20);
  EXPECT_EQ(sys->screen.state.current_attribute, attribute);
}

// A frame needs a free cell on each side and a colour other than 0. The full-screen window has a
// colour but no free cells, and the other rows have frame colour 0. Limits are also brought into
// range: 0 counts as 1, and the right edge 99 as 80.
TEST_F(ScreenCommandsTest, WindWithoutRoomOrColourDrawsNoFrame) {
  struct Case {
    const char* name;
    const char* line;
    TextWindow window;
  } cases[] = {
      {"touches the edge", "WIND \"1,24,1,80,4,1\"", {0, 23, 0, 79}},
      {"right limited", "WIND \"2,20,10,99,0,0\"", {1, 19, 9, 79}},
      {"zero is one", "WIND \"0,0,0,0,0,0\"", {0, 0, 0, 0}},
      {"frame colour 0", "WIND \"3,20,10,70,0,0\"", {2, 19, 9, 69}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Refilled for each case, because the fill of the full-screen case has already recoloured the
    // whole window.
    for (int row = 0; row < 25; ++row)
      for (int column = 0; column < 80; ++column) sys->screen.cells.Write(row, column, Cell{'x', 0x07});
    RunLines({c.line});
    EXPECT_EQ(sys->screen.state.window, c.window);
    // Cell (1, 8) lies inside the first window only, where it takes fill colour 1. For the others
    // it is outside and keeps 07h.
    EXPECT_EQ(AttributeAt(1, 8), c.window == (TextWindow{0, 23, 0, 79}) ? ColourAttribute(12) : 0x07);
    // The character survives even where the fill changed its colour: without a frame the inside is
    // not blanked.
    EXPECT_EQ(Row(1, 8, 1), "x");
  }
}

TEST_F(ScreenCommandsTest, WinddspDrawsATitledBoxAndPlacesTheCursorInside) {
  StartLines({"WINDDSP \"$TXT\""});
  // The numbers are row 5, column 10, width 20, frame colour 4 and text colour 7, with a dash
  // after the last one too. The $ before the name makes WINDDSP take this text from the memory.
  SetText(kTxt, "Title-5-10-20-4-7-");
  RunToEnd();
  EXPECT_EQ(Row(4, 9, 5), "Title");
  EXPECT_EQ(AttributeAt(4, 9), ColourAttribute(42));
  EXPECT_EQ(AttributeAt(6, 31), ColourAttribute(42)) << "bottom right corner: column + width + 2";
  EXPECT_EQ(AttributeAt(6, 32), 0x07);
  // The inside is 0Fh and not the text colour. Colour 7 becomes the current attribute, code 70,
  // and so applies to what is written next.
  EXPECT_EQ(AttributeAt(5, 10), 0x0F);
  EXPECT_EQ(Cursor().row, 5);
  EXPECT_EQ(Cursor().column, 10);
  EXPECT_EQ(sys->screen.state.current_attribute, ColourAttribute(70));
  EXPECT_EQ(sys->screen.state.cursor_hidden, 0) << "shown again";
}

// --- The menu --------------------------------------------------------------------------

class HpmenuTest : public ScreenCommandsTest {
 protected:
  // Eight lines, with two before the title, so that the tests can tell a title line given in the
  // argument from the default first line.
  void SetUp() override {
    sys.host.directory.Write("MENU.TXT",
                             "line one\r\nline two\r\nTitle\r\nFirst\r\nSecond item\r\nThird\r\nFourth\r\nFifth\r\n");
  }
  // HPMENU, four jump lines and the line after them; the line reached.
  unsigned Choose(const char* argument, const char* keys, bool down = false) {
    Start({"WMEM \"TXT\"", std::string("HPMENU \"") + argument + "\"", "END \"0\"", "END \"0\"", "END \"0\"",
           "END \"0\"", "END \"0\"", "END \"0\""});
    if (down) sys.host.keyboard.TypeScan(scan::kDown);
    sys.host.keyboard.TypeText(keys);
    // Runs the declaration only. The keys are already queued, so the single Step that follows can
    // take HPMENU all the way to its jump.
    StepTo(1);
    Step();
    return pc();
  }
};

TEST_F(HpmenuTest, TheChosenItemSelectsTheLineToRun) {
  EXPECT_EQ(Choose("MENU.TXT,3-4-1-6-2-", "\r", true), 3u) << "second item: second line after HPMENU";
  EXPECT_EQ(Choose("MENU.TXT,3-4-3-6-2-", "\r"), 4u) << "the default item";
  EXPECT_EQ(Choose("MENU.TXT,3-4-1-6-2-", "\x1b"), 6u) << "ESC: the line after the items";
  EXPECT_FALSE(sys->slots.IsOpen(slot::kMenuFile));
}

TEST_F(HpmenuTest, TheMenuShowsTitleAndItemsInItsBox) {
  Choose("MENU.TXT,3-4-1-6-2-", "\x1b");
  EXPECT_EQ(Row(0, 23, 5), "Title");
  EXPECT_EQ(Row(1, 24, 5), "First");
  EXPECT_EQ(Row(2, 24, 11), "Second item");
  EXPECT_EQ(Row(4, 24, 6), "Fourth");
  EXPECT_EQ(AttributeAt(0, 44), ColourAttribute(62)) << "yellow box to column 45";
  EXPECT_EQ(AttributeAt(5, 23), ColourAttribute(62)) << "rows 1 to count + 2";
  // Four items need a top row, four item rows and a bottom row, rows 0 to 5, so row 6 must be
  // untouched.
  EXPECT_EQ(AttributeAt(6, 23), 0x07);
}

TEST_F(HpmenuTest, LinesAreCutAfterTwentyCharactersAndTheFirstLineIsTheDefaultTitle) {
  // Twenty characters followed by a line end give one item and no empty one after it. Of the 25
  // characters the first 20 make the second item, and the 5 left over become the third, so two
  // lines of the file supply three items.
  sys.host.directory.Write("LONG.TXT", "T\r\n" + std::string(20, 'a') + "\r\n" + std::string(25, 'b') + "\r\n");
  Choose("LONG.TXT-3-1-6-1-", "\x1b");
  EXPECT_EQ(Row(0, 0, 1), "T");
  EXPECT_EQ(Row(1, 1, 21), std::string(20, 'a') + " ");
  EXPECT_EQ(Row(2, 1, 20), std::string(20, 'b'));
  EXPECT_EQ(Row(3, 1, 6), "bbbbb ");
}

TEST_F(HpmenuTest, AMissingOrShortFileIsACommandError) {
  for (const char* argument : {"NONE.TXT-2-1-6-1-", "MENU.TXT,3-6-1-6-1-", "MENU.TXT,9-1-1-6-1-"}) {
    SCOPED_TRACE(argument);
    Start({std::string("HPMENU \"") + argument + "\"", "END \"0\""});
    Run();
    EXPECT_NE(messages.find("HPMENUmistake is found in the command"), std::string::npos) << messages;
    // The menu file has to be closed on the error path too, also when reading had already begun.
    EXPECT_FALSE(sys->slots.IsOpen(slot::kMenuFile));
  }
}

// --- Beep and status --------------------------------------------------------------------

TEST_F(ScreenCommandsTest, BzBeepsUnlessBeepsAreOff) {
  RunLines({"BZ"});
  EXPECT_EQ(sys.host.speaker.beeps, 1);
  sys->options.beep_off = true;
  RunLines({"BZ"});
  // The speaker counts over both runs, so a total still at 1 means that the second BZ was silent.
  EXPECT_EQ(sys.host.speaker.beeps, 1);
}

TEST_F(ScreenCommandsTest, StatusShowsFlagsOpenFilesAndTheVersion) {
  RunLines({"STATUS \"TXT\""});
  // The literal is split to show the groups of digits; the compiler joins them into one text of 33
  // characters ahead of the version.
  EXPECT_EQ(Text(kTxt), std::string("0000000000000000" "0000" "00" "000" "000000" "0,") + kVersionText);
  sys.host.directory.Write("IN.TXT", "x");
  // The status word is shown with its highest bit first, so 8001h gives a 1 at both ends of the
  // sixteen digits.
  sys->options.status_word = 0x8001;
  RunLines({"FILDNSTB \"C,OUT.TXT\"", "FILUPSTB \"IN.TXT\"", "STATUS \"TXT\""});
  // Compares the 33 characters before the version: 16 + 4 + 2 + 3 + 6 digits and the final 0 with
  // its comma. The two opened files turn on one digit in the group of four and one in the group of
  // three.
  EXPECT_EQ(Text(kTxt).substr(0, 33), "1000000000000001" "0010" "00" "010" "000000" "0,");
}

// --- Arguments ----------------------------------------------------------------------------

TEST_F(ScreenCommandsTest, MalformedArgumentsAreRefusedByTheCheck) {
  // Many rows lie just past a limit: 256 where a byte is needed, default item 5 of 4, or a missing
  // last dash. Others are ranges with the end before the start, a box that does not fit on the
  // screen, and a memory of the wrong kind. DISP refuses #256_, whereas a typed escape that is too
  // large is kept as text.
  struct Case {
    const char* line;
    const char* keyword;
  } cases[] = {
      {"DISP \"#256_\"", "DISP"},
      {"PRINTM \"NU\"", "PRINTM"},
      {"PRINTM \"TXT\"", "PRINTM"},
      {"PRINTWM \"NUM\"", "PRINTWM"},
      {"INPUTWM \"TXT,x\"", "INPUTWM"},
      {"INPUTM \"#5\"", "INPUTM"},
      {"TIMINKEY \"TXT\"", "TIMINKEY"},
      {"TIMINKEY \"TXT,256\"", "TIMINKEY"},
      {"IFINKEY \"TXT,#5\"", "IFINKEY"},
      {"LOCATE \"#1\"", "LOCATE"},
      {"COLOR \"#123\"", "COLOR"},
      {"WIND \"3,20,10,70\"", "WIND"},
      {"WIND \"3,20,10,70,4,123\"", "WIND"},
      {"WIND \"3,20,10,70,4,1,5\"", "WIND"},
      {"WIND \"20,3,10,70,4,1\"", "WIND"},
      {"WIND \"3,20,70,10,4,1\"", "WIND"},
      {"WINDDSP \"Title-5-10-20-4-7\"", "WINDDSP"},
      {"WINDDSP \"Title-23-10-20-4-7-\"", "WINDDSP"},
      {"WINDDSP \"Title-5-70-20-4-7-\"", "WINDDSP"},
      {"WINDDSP \"Much too long a title-5-10-2-4-7-\"", "WINDDSP"},
      {"WINDDSP \"T-5-10-20-8-7-\"", "WINDDSP"},
      {"HPMENU \"MENU.TXT-4-1-6-2\"", "HPMENU"},
      {"HPMENU \"MENU.TXT-4-5-6-2-\"", "HPMENU"},
      {"HPMENU \"MENU.TXT-22-1-6-2-\"", "HPMENU"},
      {"HPMENU \"MENU.TXT-4-1-6-4-\"", "HPMENU"},
      {"HPMENU \"A_MENU_FILE_NAME_TOO_LONG.TXT-4-1-6-2-\"", "HPMENU"},
      {"STATUS \"NUM\"", "STATUS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The declarations around the line are valid, so the refusal can be traced to the one line
    // under test.
    ExpectRefused(Declared({c.line}), c.keyword);
  }
}

TEST_F(ScreenCommandsTest, TheCheckShowsNothingAndReadsNoKey) {
  sys.host.directory.Write("MENU.TXT", "T\r\nA\r\n");
  // The program is loaded but not run, so whatever appeared on the screen, moved the window or
  // beeped would come from the check itself.
  Start(Declared({"DISP \"shown\"", "PRINTM \"NUM\"", "WIND \"3,20,10,70,4,1\"", "HPMENU \"MENU.TXT-1-1-6-1-\"",
                  "IFINKEY \"TXT\"", "BZ"}));
  EXPECT_EQ(Row(0, 0, 5), "     ");
  EXPECT_EQ(sys->screen.state.window, (TextWindow{0, 23, 0, 79}));
  EXPECT_EQ(sys.host.speaker.beeps, 0);
}

}  // namespace
}  // namespace peliotre::testing
