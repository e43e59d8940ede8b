// The one-line editor as the main loop drives it, on in-memory lines: what
// the keys put into the text, and the bytes that go out on the current port.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/main_loop.h"
#include "editors/line_editor.h"
#include "screen/display.h"
#include "screen/video.h"
#include "serial/serial_fixture.h"

namespace peliotre::testing {
namespace {


// Plays typed keys against the main loop and checks three things that must agree: the editor's
// stored line, the screen row that shows it and the bytes sent on the port. A test opens the
// editor with CommandLineEditor, queues keys on the scripted keyboard and then runs turns, because
// a queued key does nothing until a turn takes it. The text, the screen and the port live in the
// fixture's system, so later keys in a test build on what earlier ones left there.
class SendEditorTest : public ::testing::Test, public SerialFixture {
 public:
  ScriptedKeyboard& keys() { return sys.host.keyboard; }
  std::string EditorText() { return reinterpret_cast<const char*>(sys->line_editor.line); }
  // Main-loop turns until every typed key is taken and the line is sent.
  void TurnUntilDone() {
    // An empty keyboard is not enough to stop: the key that ends the line is taken before the line
    // has gone out. The cap of 1000 turns lets a stuck editor fail in the checks that follow
    // instead of hanging the test.
    for (int turn = 0; turn < 1000 && (keys().Remaining() > 0 || sys->line_editor.sending != 0); ++turn)
      MainLoopTurn(system());
  }
  uint8_t AttributeAt(int row, int column) { return sys->screen.cells.Read(row, column).attribute; }
  // The row's text without the blanks and cleared cells after it.
  std::string Text(int row) {
    std::string text = Row(row);
    // The length 2 keeps the NUL in the set; built from the literal alone, the string would end
    // before it and cleared cells would count as text.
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
  // The mask keeps the three background bits, so the foreground colour may be anything.
  for (int column : {1, 40, 79}) EXPECT_EQ(AttributeAt(23, column) & 0x70, 0x30) << "cyan input line";
  EXPECT_EQ(sys->screen.state.window.bottom, 22) << "the terminal text stays above it";

  // The same command closes an open editor, and the terminal window then gets row 23 back.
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
  // The line has 16 characters: two letters and seven two-character escapes. Taking 17 makes a
  // stray character right after them fail too.
  EXPECT_EQ(Text(23).substr(0, 17), "a\\^\\tb\\\\\\c\\s\\q\\x") << "shown as typed";
  keys().TypeText("\r");
  TurnUntilDone();
  EXPECT_EQ(Sent(0), "a\x1b\tb\\\x03\x13\x11\x18\r");
  EXPECT_EQ(EditorText(), "") << "Enter empties the line";
}

TEST_F(SendEditorTest, TheLineEndingKeyDecidesTheCrAndWhetherTheTextStays) {
  // The stored and the sent form differ: the five typed characters ab\zc are kept as six, with the
  // backslash doubled, and go out as five again.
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
    // The editor stays open over all cases, and the Down case keeps its text. Without this reset
    // that text would stand in front of what the Up case types.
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
  // Four turns take the four keys, CR last. The fifth sends "a", the next three send "b", "c" and
  // CR, and the ninth reads the waiting "x".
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
  // Beeps are counted from here, so the two control keys together may add just one.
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
  // One call closes the editor and the next opens it again. The "!" typed afterwards must land
  // behind the old text.
  CommandLineEditor(system());
  CommandLineEditor(system());
  EXPECT_EQ(Text(23), "kept");
  keys().TypeText("!\r");
  TurnUntilDone();
  EXPECT_EQ(Sent(0), "kept!\r");
}

// --- The 12-line editor -------------------------------------------------------

}  // namespace
}  // namespace peliotre::testing
