/*
 * Checks the bytes a FrameWriter sends to a terminal. Each test puts glyphs or a status row into
 * the writer held by Captured, and Sent() then flushes it into a pipe and reads the bytes back.
 * Where the exact sequences matter, the bytes themselves are compared; where only the result on
 * screen matters, they are fed to a TerminalModel and its cells or cursor are checked.
 */
#include "screen/frame_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <string>

#include "screen/terminal_model.h"

namespace peliotre {
namespace {

// xterm's sequences, as its terminfo entry spells them.
TerminalSequences Xterm() {
  TerminalSequences s;
  // In terminfo, %i makes both coordinates count from one, so row 3, column 10 goes out as 4;11.
  s.cursor_address = "\x1b[%i%p1%d;%p2%dH";
  s.attributes_off = "\x1b(B\x1b[m";
  s.bold = "\x1b[1m";
  s.reverse = "\x1b[7m";
  s.clear_to_line_end = "\x1b[K";
  s.colours = true;
  for (int colour = 0; colour < 8; ++colour) {
    std::snprintf(s.foreground[colour], sizeof s.foreground[colour], "\x1b[3%dm", colour);
    std::snprintf(s.background[colour], sizeof s.background[colour], "\x1b[4%dm", colour);
  }
  s.moves_with_attributes = true;
  return s;
}

// A writer whose output a test reads back from a pipe.
struct Captured {
  explicit Captured(const TerminalSequences& sequences, int rows = 25, int columns = 80) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    // The write end stays open in this same process, so a blocking read of the drained pipe would
    // never return; O_NONBLOCK makes it fail instead, which ends the loop in Sent().
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) fds[0] = fds[1] = -1;
    writer.SetSequences(sequences);
    writer.SetOutput(fds[1]);
    writer.SetSize(rows, columns);
    writer.TerminalCleared();
  }
  ~Captured() {
    close(fds[0]);
    close(fds[1]);
  }
  // Drains the pipe, so a second call returns only what was written after the first.
  std::string Sent() {
    writer.Flush();
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    return text;
  }
  int fds[2];
  FrameWriter writer;
};

Glyph Narrow(char32_t code, uint8_t attribute = 0x07) { return Glyph{code, 1, attribute}; }

// The last MoveCursor names the column where the cursor already stands after 'c', so it must add
// no bytes.
TEST(FrameWriter, NeighboursGoWithoutAMoveAndOneRunOfAttributes) {
  Captured out(Xterm());
  out.writer.PutGlyph(3, 10, Narrow(U'a'));
  out.writer.PutGlyph(3, 11, Narrow(U'b'));
  out.writer.PutGlyph(3, 12, Narrow(U'c'));
  out.writer.MoveCursor(3, 13);
  EXPECT_EQ(out.Sent(), "\x1b[4;11H\x1b(B\x1b[m\x1b[37m\x1b[40m" "abc");
}

TEST(FrameWriter, EachGlyphLandsWhereATerminalShowsIt) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, Glyph>> glyphs;  // columns of row 5, in the order written
    std::u32string shown;                       // row 5 from column 0
  };
  // In the first case column 1 is never written, so its old Q must survive. A wide glyph's second
  // column reads as code 0, hence the braced list: a string literal would end at that zero.
  const Case cases[] = {
      {"SkipsAColumn", {{0, Narrow(U'a')}, {2, Narrow(U'b')}}, U"aQb"},
      {"WideThenNarrow", {{0, Glyph{U'亜', 2, 0x07}}, {2, Narrow(U'x')}}, {U'亜', 0, U'x'}},
      {"BackwardsInTheRow", {{4, Narrow(U'z')}, {1, Narrow(U'w')}}, U" w  z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Captured out(Xterm());
    out.writer.PutGlyph(5, 1, Narrow(U'Q'));  // what the row showed before
    for (const auto& [column, glyph] : c.glyphs) out.writer.PutGlyph(5, column, glyph);
    TerminalModel terminal(25, 80);
    terminal.Feed(out.Sent());
    std::u32string shown;
    for (size_t column = 0; column < c.shown.size(); ++column) shown += terminal.At(5, static_cast<int>(column)).code;
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(FrameWriter, AfterTheRightMarginTheNextGlyphMovesFirst) {
  Captured out(Xterm());
  out.writer.PutGlyph(0, 79, Narrow(U'e'));
  out.writer.PutGlyph(1, 0, Narrow(U'n'));
  out.writer.MoveCursor(1, 1);
  TerminalModel terminal(25, 80);
  terminal.Feed(out.Sent());
  EXPECT_EQ(terminal.At(0, 79).code, U'e');
  EXPECT_EQ(terminal.At(1, 0).code, U'n');
  EXPECT_EQ(terminal.cursor_row(), 1);
  EXPECT_EQ(terminal.cursor_column(), 1);
}

TEST(FrameWriter, TerminfoDelaysAreLeftOut) {
  TerminalSequences slow = Xterm();
  slow.cursor_address = "\x1b[%i%p1%d;%p2%dH$<5>";
  slow.attributes_off = "\x1b[m$<2/>";
  Captured out(slow);
  out.writer.PutGlyph(0, 1, Narrow(U'q'));
  EXPECT_EQ(out.Sent(), "\x1b[1;2H\x1b[m\x1b[37m\x1b[40mq");
}

// On 25 by 80 the last cell is row 24, column 79. Neither letter occurs in Xterm()'s sequences, so
// a find can only hit the glyph.
TEST(FrameWriter, ATerminalThatScrollsAtItsLastCellKeepsThatCell) {
  TerminalSequences old = Xterm();
  old.last_cell_scrolls = true;
  Captured out(old);
  out.writer.PutGlyph(24, 78, Narrow(U'p'));
  out.writer.PutGlyph(24, 79, Narrow(U'l'));
  std::string sent = out.Sent();
  EXPECT_NE(sent.find('p'), std::string::npos);
  EXPECT_EQ(sent.find('l'), std::string::npos);
}

// PC colours keep blue in bit 0 and red in bit 2, the terminal's the other way round: 0x34 is red
// (4) on cyan (3), sent as 31 and 46. In 0x1F the foreground's bit 3 becomes bold.
TEST(FrameWriter, AttributesFollowThePcColours) {
  struct Case {
    const char* name;
    uint8_t attribute;
    bool colours;
    const char* sequence;
  };
  const Case cases[] = {
      {"BrightWhiteOnBlue", 0x1F, true, "\x1b[1m\x1b[37m\x1b[44m"},
      {"RedOnCyan", 0x34, true, "\x1b[31m\x1b[46m"},
      {"BackgroundWithoutColoursIsReverse", 0x70, false, "\x1b[7m"},
      {"NormalWithoutColours", 0x07, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalSequences sequences = Xterm();
    sequences.colours = c.colours;
    Captured out(sequences);
    out.writer.PutGlyph(0, 0, Narrow(U'k', c.attribute));
    EXPECT_EQ(out.Sent(), std::string("\x1b(B\x1b[m") + c.sequence + "k");
  }
}

TEST(FrameWriter, TheStatusRowIsCutAtCharactersAndClearedToItsEnd) {
  Captured out(Xterm(), 26, 6);
  out.writer.PutStatusRow(25, "zzzzzz", 6);
  // The literal is split because c would otherwise be read as another hex digit of \xa9. The limit
  // of 5 counts characters, not bytes: a, b, the two-byte é, c and d fit, and the z left in column
  // 5 must be cleared.
  out.writer.PutStatusRow(25, "ab\xc3\xa9" "cdefg", 5);
  TerminalModel terminal(26, 6);
  terminal.Feed(out.Sent());
  std::u32string shown;
  for (int column = 0; column < 6; ++column) shown += terminal.At(25, column).code;
  EXPECT_EQ(shown, U"abécd ");
  EXPECT_EQ(terminal.At(25, 0).attributes, "7");
  EXPECT_EQ(terminal.At(25, 5).attributes, "");
}

}  // namespace
}  // namespace peliotre
