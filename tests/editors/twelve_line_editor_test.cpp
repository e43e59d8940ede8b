// The 12-line editor on in-memory lines: what the keys do to the twelve
// lines, the bytes that go out on the current port, and the ED12 save.
#include "editors/twelve_line_editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "screen/display.h"
#include "screen/video.h"
#include "serial/serial_fixture.h"

namespace peliotre::testing {
namespace {

// The scan codes of F1 to F10 follow one another, so a key's code is kF1 plus its number less one:
// F6 is kF1 + 5.
constexpr uint8_t kF6 = scan::kF1 + 5, kF7 = scan::kF1 + 6, kF9 = scan::kF1 + 8;

// The keys are queued first and the editor then runs to its end within Edit, so a test sees only
// the state it leaves behind. Text is public because the Watch struct of the failed-save test
// calls it through a TwelveLineEditorTest pointer, which protected access would refuse.
class TwelveLineEditorTest : public ::testing::Test, public SerialFixture {
 public:
  ScriptedKeyboard& keys() { return sys.host.keyboard; }
  // The row's text without the blanks and cleared cells after it.
  std::string Text(int row) {
    // The set is built with its length, 2, because a constructor given only the pointer would stop
    // at the NUL and leave the cleared cells in the text. A row with nothing else in it gives npos
    // and so an empty string.
    std::string text = Row(row);
    size_t end = text.find_last_not_of(std::string(" \0", 2));
    return end == std::string::npos ? "" : text.substr(0, end + 1);
  }

 protected:
  void SetLine(unsigned number, const std::string& text) {
    // Lines are numbered from 1 as on the screen, so 0 is not allowed here. Text too long for a
    // line is cut, and the NUL is still written.
    std::snprintf(sys->twelve_lines.lines[number - 1], sizeof sys->twelve_lines.lines[0], "%s", text.c_str());
  }
  // Runs the editor with the keys, ending with ESC.
  void Edit(std::initializer_list<uint16_t> typed) {
    for (uint16_t key : typed) keys().Type(key);
    // The ESC is queued behind the keys before the editor starts, since nothing can type once it
    // runs.
    keys().TypeText("\x1b");
    CommandTwelveLineEditor(system());
  }
  static uint16_t F(uint8_t scan_code) { return KeyWord(scan_code, 0); }
  static uint16_t C(char c) { return KeyWord(0, static_cast<uint8_t>(c)); }
};

TEST_F(TwelveLineEditorTest, SendsTheHighlightedLineWithTheTwelveLineEscapes) {
  // In these literals a doubled backslash is one character of the line. "AT\\lx" is therefore A,
  // T, backslash, l, x: the escape becomes a line feed and Enter adds the carriage return. F9
  // sends the line with nothing added, so its CR has to be written as an escape. The literal
  // "a\x1b" is split before the b, which would otherwise be read as another hex digit.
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
    // Sent(0) is compared with the whole output, so the bytes of the case before must be dropped
    // first.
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
  // The highlight is still 12 from the call before: the first Down wraps to 1, the second goes to
  // 2.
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
  // Row 20 gets some text before the editor opens, to show below that it comes back.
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

// A function key pressed while a line is edited ends the edit with the
// text kept and does its work; its letter never lands in the text.
TEST_F(TwelveLineEditorTest, FunctionKeysWhileEditingActAsInTheList) {
  sys->twelve_lines.highlighted = 2;
  Edit({C('a'), C('b'), F(kF7)});
  EXPECT_EQ(std::string(sys->twelve_lines.lines[1]), "ab");
  EXPECT_EQ(Sent(0), "\rab" + std::string(11, '\r'));
  com1->output_count = 0;
  Edit({C('c'), F(kF6)});
  EXPECT_EQ(std::string(sys->twelve_lines.lines[1]), "abc");
  EXPECT_EQ(sys.host.directory.Read("ED12").substr(0, 7), "\r\nabc\r\n");
  Edit({C('d'), F(kF9)});
  // The output was last cleared before the save, so this also shows that F6 puts nothing on the
  // port.
  EXPECT_EQ(Sent(0), "abcd");
}

TEST_F(TwelveLineEditorTest, ALineHoldsAtMostFiftySevenCharacters) {
  sys->twelve_lines.highlighted = 5;
  // The keys are queued directly, and Edit only adds the ESC after them. The last three of the 60
  // find the line full and are dropped.
  for (int i = 0; i < 60; ++i) keys().TypeText("y");
  Edit({});
  EXPECT_EQ(std::string(sys->twelve_lines.lines[4]), std::string(57, 'y'));
}

TEST_F(TwelveLineEditorTest, F6SavesEd12OverTheOlderFile) {
  // At 942 bytes the older file is longer than the 37 that the save writes, so its tail shows
  // whether the file was cut. What must remain starts with the last three z characters.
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

}

// A save that fails: the system's message, no beeps, and the bottom row
// names the file and why.
TEST_F(TwelveLineEditorTest, AFailedSaveSaysSoInsteadOfBeeping) {
  // The two cases fail at different steps. A directory named ED12 cannot be opened for writing,
  // while /dev/full opens normally and then refuses the data with "No space left on device".
  struct Case {
    const char* name;
    void (*make)(const std::filesystem::path& ed12);
    const char* notice;
  } cases[] = {
      {"cannot_create", [](const std::filesystem::path& ed12) { std::filesystem::create_directory(ed12); },
       " save failed: ED12: Is a directory"},
      {"cannot_write", [](const std::filesystem::path& ed12) { std::filesystem::create_symlink("/dev/full", ed12); },
       " save failed: ED12: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::path ed12 = sys.host.directory.File("ED12");
    // The name must be free, or creating the directory or the link would fail. For a link,
    // remove_all takes away the link itself and not its target.
    std::filesystem::remove_all(ed12);
    c.make(ed12);
    int beeps = sys.host.speaker.beeps;
    bool message_seen = false;
    // The message is gone once the editor has returned, so the screen is searched while it runs,
    // each time the clock advances. The clock takes a plain function and a context pointer, so
    // Look is static and gets the test through Watch.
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
    // The hook is taken off before watch goes out of scope, or the clock would keep a pointer to a
    // dead object.
    sys.host.clock.SetOnAdvance(nullptr, nullptr);
    EXPECT_TRUE(message_seen);
    EXPECT_EQ(sys.host.speaker.beeps, beeps);
    EXPECT_EQ(Text(24), c.notice) << "still shown after the editor is left";
    std::filesystem::remove_all(ed12);
  }
}

}  // namespace
}  // namespace peliotre::testing
