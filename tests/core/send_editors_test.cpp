// The one-line editor and the 12-line editor on in-memory lines: what the
// keys put into the text, and the bytes that go out on the current port.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/main_loop.h"
#include "editors/twelve_line_editor.h"
#include "core/startup_files.h"
#include "editors/line_editor.h"
#include "screen/display.h"
#include "screen/video.h"
#include "serial/serial_fixture.h"

namespace peliotre::testing {
namespace {

constexpr uint8_t kF6 = scan::kF1 + 5, kF7 = scan::kF1 + 6, kF9 = scan::kF1 + 8;

class SendEditorTest : public ::testing::Test, public SerialFixture {
 public:
  ScriptedKeyboard& keys() { return sys.host.keyboard; }
  std::string EditorText() { return reinterpret_cast<const char*>(sys->line_editor.line); }
  // Main-loop turns until every typed key is taken and the line is sent.
  void TurnUntilDone() {
    for (int turn = 0; turn < 1000 && (keys().Remaining() > 0 || sys->line_editor.sending != 0); ++turn)
      MainLoopTurn(system());
  }
  uint8_t AttributeAt(int row, int column) { return sys->screen.cells.Read(row, column).attribute; }
  // The row's text without the blanks and cleared cells after it.
  std::string Text(int row) {
    std::string text = Row(row);
    size_t end = text.find_last_not_of(std::string(" \0", 2));
    return end == std::string::npos ? "" : text.substr(0, end + 1);
  }
};

// --- The one-line editor ----------------------------------------------------

TEST_F(SendEditorTest, OpeningOnTheLastTerminalRowScrollsTheTextUpForTheInputLine) {
  SetCursor(sys->screen, 23, 0);
  PutString(sys->screen, "bottom line");
  CommandLineEditor(system());
  EXPECT_TRUE(sys->options.line_editor_open);
  EXPECT_EQ(Text(22), "bottom line");
  EXPECT_EQ(GetCursor(sys->screen).row, 22);
  EXPECT_EQ(GetCursor(sys->screen).column, 11);
  for (int column : {1, 40, 79}) EXPECT_EQ(AttributeAt(23, column) & 0x70, 0x30) << "cyan input line";
  EXPECT_EQ(sys->screen.state.window.bottom, 22) << "the terminal text stays above it";

  CommandLineEditor(system());
  EXPECT_FALSE(sys->options.line_editor_open);
  EXPECT_EQ(Text(23), "");
  EXPECT_EQ(AttributeAt(23, 0), 0x0F);
  EXPECT_EQ(sys->screen.state.window.bottom, 23);
}

TEST_F(SendEditorTest, ControlKeysStandInTheLineAsEscapesAndGoOutAsTheirBytes) {
  CommandLineEditor(system());
  keys().TypeText("a\x1b\tb\\\x03\x13\x11\x18");
  TurnUntilDone();
  EXPECT_EQ(EditorText(), "a\\^\\tb\\\\\\c\\s\\q\\x");
  EXPECT_EQ(Text(23).substr(0, 17), "a\\^\\tb\\\\\\c\\s\\q\\x") << "shown as typed";
  keys().TypeText("\r");
  TurnUntilDone();
  EXPECT_EQ(Sent(0), "a\x1b\tb\\\x03\x13\x11\x18\r");
  EXPECT_EQ(EditorText(), "") << "Enter empties the line";
}

TEST_F(SendEditorTest, TheLineEndingKeyDecidesTheCrAndWhetherTheTextStays) {
  struct Case {
    const char* name;
    uint8_t ending_scan;  // 0: Enter
    const char* sent;
    const char* kept;
  } cases[] = {
      {"enter_sends_cr_and_empties", 0, "ab\\zc\r", ""},
      {"down_sends_cr_and_keeps", scan::kDown, "ab\\zc\r", "ab\\\\zc"},
      {"up_sends_no_cr_and_empties", scan::kUp, "ab\\zc", ""},
  };
  CommandLineEditor(system());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys->line_editor.line[0] = 0;
    com1->output_count = 0;
    keys().TypeText("ab\\zc");  // the backslash key stands in the text as its escape
    if (c.ending_scan) keys().TypeScan(c.ending_scan);
    else keys().TypeText("\r");
    TurnUntilDone();
    EXPECT_EQ(Sent(0), c.sent);
    EXPECT_EQ(EditorText(), c.kept);
    EXPECT_EQ(Text(23), c.kept) << "the field shows the line";
  }
}

TEST_F(SendEditorTest, OneCharacterGoesOutPerTurnAndTypedKeysWaitMeanwhile) {
  CommandLineEditor(system());
  keys().TypeText("abc\r");
  for (int turn = 0; turn < 4; ++turn) MainLoopTurn(system());
  keys().TypeText("x");
  MainLoopTurn(system());
  EXPECT_EQ(Sent(0), "a") << "one character in the first sending turn";
  EXPECT_EQ(keys().Remaining(), 1u) << "the keyboard is not read while the line goes out";
  MainLoopTurn(system());
  MainLoopTurn(system());
  MainLoopTurn(system());
  EXPECT_EQ(Sent(0), "abc\r");
  EXPECT_EQ(sys->options.last_key, '\r') << "sent as typed keys";
  MainLoopTurn(system());
  EXPECT_EQ(keys().Remaining(), 0u);
  EXPECT_EQ(EditorText(), "x");
}

TEST_F(SendEditorTest, HomeEmptiesTheLineAndOtherControlKeysBeep) {
  CommandLineEditor(system());
  keys().TypeText("hello");
  TurnUntilDone();
  int beeps = sys.host.speaker.beeps;
  keys().TypeText("\x1a\x01");
  TurnUntilDone();
  EXPECT_EQ(EditorText(), "");
  EXPECT_EQ(Text(23), "");
  EXPECT_EQ(sys.host.speaker.beeps, beeps + 1);
}

TEST_F(SendEditorTest, TheTextStaysWhileTheEditorIsClosedAndIsShownAgain) {
  CommandLineEditor(system());
  keys().TypeText("kept");
  TurnUntilDone();
  CommandLineEditor(system());
  CommandLineEditor(system());
  EXPECT_EQ(Text(23), "kept");
  keys().TypeText("!\r");
  TurnUntilDone();
  EXPECT_EQ(Sent(0), "kept!\r");
}

// --- The 12-line editor -------------------------------------------------------

class TwelveLineEditorTest : public SendEditorTest {
 protected:
  void SetLine(unsigned number, const std::string& text) {
    std::snprintf(sys->twelve_lines.lines[number - 1], sizeof sys->twelve_lines.lines[0], "%s", text.c_str());
  }
  // Runs the editor with the keys, ending with ESC.
  void Edit(std::initializer_list<uint16_t> typed) {
    for (uint16_t key : typed) keys().Type(key);
    keys().TypeText("\x1b");
    CommandTwelveLineEditor(system());
  }
  static uint16_t F(uint8_t scan_code) { return KeyWord(scan_code, 0); }
  static uint16_t C(char c) { return KeyWord(0, static_cast<uint8_t>(c)); }
};

TEST_F(TwelveLineEditorTest, SendsTheHighlightedLineWithTheTwelveLineEscapes) {
  struct Case {
    const char* name;
    const char* text;
    uint16_t key;
    const char* sent;
  } cases[] = {
      {"f9_escape_cr_and_no_more", "ATZ\\r", F(kF9), "ATZ\r"},
      {"enter_adds_cr", "AT\\lx", C('\r'), "AT\nx\r"},
      {"f8_adds_cr", "a\\^b", F(scan::kF1 + 7), "a\x1b" "b\r"},
      {"unknown_escape_keeps_backslash", "a\\zb", F(kF9), "a\\zb"},
      {"backslash_at_end_is_dropped", "ab\\", F(kF9), "ab"},
      {"doubled_backslash", "a\\\\b", F(kF9), "a\\b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    com1->output_count = 0;
    sys->twelve_lines.highlighted = 1;
    SetLine(1, c.text);
    Edit({c.key});
    EXPECT_EQ(Sent(0), c.sent);
  }
  EXPECT_FALSE(sys->options.local_echo);
  EXPECT_EQ(sys->options.last_key, 0) << "the 12-line editor does not type keys";
}

TEST_F(TwelveLineEditorTest, F7SendsAllTwelveLinesEachWithCrEvenWhenEmpty) {
  Edit({F(kF7)});
  EXPECT_EQ(Sent(0), std::string(12, '\r'));
  com1->output_count = 0;
  SetLine(2, "two");
  SetLine(12, "last");
  Edit({F(kF7)});
  EXPECT_EQ(Sent(0), "\rtwo\r\r\r\r\r\r\r\r\r\rlast\r");
}

TEST_F(TwelveLineEditorTest, TheHighlightWrapsAndJumpsAndIsKeptBetweenOpenings) {
  sys->twelve_lines.highlighted = 1;
  Edit({F(scan::kUp)});
  EXPECT_EQ(sys->twelve_lines.highlighted, 12);
  Edit({F(scan::kDown), F(scan::kDown)});
  EXPECT_EQ(sys->twelve_lines.highlighted, 2);
  Edit({F(scan::kPgDn)});
  EXPECT_EQ(sys->twelve_lines.highlighted, 12);
  Edit({F(scan::kPgUp)});
  EXPECT_EQ(sys->twelve_lines.highlighted, 1);
}

TEST_F(TwelveLineEditorTest, TypingEditsTheHighlightedLineInPlace) {
  sys->twelve_lines.highlighted = 1;
  SetLine(3, "old");
  SetCursor(sys->screen, 20, 0);
  PutString(sys->screen, "terminal");
  // Line 3: Backspace three times, new text, Enter sends it with CR.
  Edit({F(scan::kDown), F(scan::kDown), C('\b'), C('\b'), C('\b'), C('n'), C('e'), C('w'), C('\r')});
  EXPECT_EQ(std::string(sys->twelve_lines.lines[2]), "new");
  EXPECT_EQ(Sent(0), "new\r");
  EXPECT_EQ(Text(20), "terminal") << "the screen is restored when the editor is left";
  // Cursor down ends the edit and moves on; ESC in the field leaves.
  Edit({C('x'), F(scan::kDown)});
  EXPECT_EQ(std::string(sys->twelve_lines.lines[2]), "newx");
  EXPECT_EQ(sys->twelve_lines.highlighted, 4);
}

TEST_F(TwelveLineEditorTest, ALineHoldsAtMostFiftySevenCharacters) {
  sys->twelve_lines.highlighted = 5;
  for (int i = 0; i < 60; ++i) keys().TypeText("y");
  Edit({});
  EXPECT_EQ(std::string(sys->twelve_lines.lines[4]), std::string(57, 'y'));
}

TEST_F(TwelveLineEditorTest, F6SavesEd12AndTheFileReadsBackAsTwelveLines) {
  const std::string earlier = std::string(40, 'z') + "\r\n" + std::string(900, 'q');
  sys.host.directory.Write("ED12", earlier);
  SetLine(1, "first");
  SetLine(3, "third \\r");
  int beeps = sys.host.speaker.beeps;
  Edit({F(kF6)});
  EXPECT_EQ(sys.host.speaker.beeps, beeps + 2) << "the beeps of success";
  std::string saved = sys.host.directory.Read("ED12");
  std::string lines = "first\r\n\r\nthird \\r\r\n";
  for (int i = 3; i < 12; ++i) lines += "\r\n";
  ASSERT_GT(saved.size(), lines.size()) << "the older, longer file is not cut short";
  EXPECT_EQ(saved.substr(0, lines.size()), lines);
  EXPECT_EQ(saved.substr(lines.size()), earlier.substr(lines.size()));

  TestSystem reloaded;
  reloaded.host.directory.Write("ED12", saved);
  // Start-up reads the file from the current directory of the test platform.
  ReadStartupFiles(*reloaded, nullptr);
  EXPECT_EQ(std::string(reloaded->twelve_lines.lines[0]), "first");
  EXPECT_EQ(std::string(reloaded->twelve_lines.lines[2]), "third \\r");
  EXPECT_EQ(std::string(reloaded->twelve_lines.lines[11]), "");
}

TEST_F(TwelveLineEditorTest, AFailedSaveSaysSoInsteadOfBeeping) {
  std::filesystem::create_directory(sys.host.directory.File("ED12"));
  int beeps = sys.host.speaker.beeps;
  bool message_seen = false;
  struct Watch {
    TwelveLineEditorTest* test;
    bool* seen;
    static void Look(void* context) {
      auto* watch = static_cast<Watch*>(context);
      for (int row = 0; row < 25; ++row)
        if (watch->test->Text(row).find(" Error in operation of file") != std::string::npos) *watch->seen = true;
    }
  } watch{this, &message_seen};
  sys.host.clock.SetOnAdvance(Watch::Look, &watch);
  Edit({F(kF6)});
  sys.host.clock.SetOnAdvance(nullptr, nullptr);
  EXPECT_TRUE(message_seen);
  EXPECT_EQ(sys.host.speaker.beeps, beeps);
}

}  // namespace
}  // namespace peliotre::testing
