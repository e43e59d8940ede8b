// DisplayByte's shortcut for plain characters and DisplayBytes' runs must
// leave the screen exactly as the whole interpreter does, byte by byte: the
// cells, the cursor, the window state, the parser and the rows kept in the
// history.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <random>
#include <string>

#include "platform/clock.h"
#include "platform/speaker.h"
#include "screen/display.h"
#include "screen/screen.h"
#include "screen/video.h"

namespace peliotre::testing {
namespace {

// One stream together with the state of the screen before its first byte. no_wrap stands last and
// has a default, so that a case that wraps as usual can leave it out.
struct StreamCase {
  const char* name;
  TextWindow window;
  int start_row, start_column;
  std::string stream;
  uint8_t no_wrap = 0;
};

// GoogleTest finds this overload by the argument's type and prints the name of a failing case
// instead of the raw bytes of the struct.
void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

// The bounds are top, bottom, left and right, all inclusive: kTerminal leaves out the 25th screen
// row, and kRegion is 6 rows by 21 columns that touch no edge of the screen.
const TextWindow kTerminal{0, 23, 0, 79};
const TextWindow kRegion{5, 10, 20, 40};
const TextWindow kNarrow{0, 23, 0, 39};

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Each line ends in CR LF, so 60 lines from row 20 of kTerminal scroll it 57 times, which is more
// than the history capacity of 40 set in Prepare.
std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + " of a listing\r\n";
  return text;
}

std::string RandomStream() {
  // The seed is fixed, so each run of the tests sees the same bytes and a failure can be repeated.
  std::mt19937 random(20261226);
  // The blank after \xe0 is a member of the alphabet and also ends the hex escape, which would
  // otherwise take in the letters a, b and c.
  const char alphabet[] = "\x1b[;0123456789HfABCDJKLMmsu$()=*EDK\r\n\t\b\x0c\x82\xa0\xe0 abcXYZ~";
  std::string text;
  // About one byte in three may have any value; the others come from bytes that open, fill or end
  // sequences, so that many sequences are completed. The minus 1 keeps the terminating zero of the
  // literal out of the draw.
  for (int i = 0; i < 20000; ++i)
    text += (random() % 3 == 0) ? static_cast<char>(random()) : alphabet[random() % (sizeof alphabet - 1)];
  return text;
}

// All that a byte can change, as text, so that a difference reads plainly.
std::string Describe(const Screen& screen) {
  std::string text;
  char line[128];
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      Cell cell = screen.cells.Read(row, column);
      std::snprintf(line, sizeof line, "%02x%02x ", cell.character, cell.attribute);
      text += line;
    }
    text += "\n";
  }
  const ScreenState& s = screen.state;
  const EscapeParser& p = screen.parser;
  std::snprintf(line, sizeof line, "cursor %d,%d shape %d\n", screen.cells.cursor_row(), screen.cells.cursor_column(),
                static_cast<int>(screen.cells.cursor_shape()));
  text += line;
  std::snprintf(line, sizeof line, "window %d-%d,%d-%d attribute %02x pending wrap %d graphic %d\n", s.window.top,
                s.window.bottom, s.window.left, s.window.right, s.current_attribute, s.pending_wrap, s.graphic_mode);
  text += line;
  std::snprintf(line, sizeof line, "saved %d,%d hidden %d\n", s.saved_cursor_row, s.saved_cursor_column,
                s.cursor_hidden);
  text += line;
  std::snprintf(line, sizeof line, "sequence %d kind %d lead %02x trail %02x jis %d tab %d\n", p.sequence_count,
                p.kind, p.lead_byte, p.trail_byte, p.jis_mode, p.tab_start);
  text += line;
  for (int i = 0; i < kParameterBytes; ++i) text += std::to_string(p.parameter_bytes[i]) + " ";
  text += "history " + std::to_string(screen.history.size()) + "\n";
  // History cells go in as raw bytes, zeros included; std::string compares by its length, so a
  // zero does not cut the comparison short.
  for (int row = 0; row < screen.history.size(); ++row)
    for (int column = 0; column < kScreenColumns; ++column) {
      Cell cell = screen.history.Row(row)[column];
      text += static_cast<char>(cell.character);
      text += static_cast<char>(cell.attribute);
    }
  return text;
}

// Runs each StreamCase twice from the same prepared start, once through InterpretByte as the
// reference and once through the route under test, and compares the two Describe texts. A new
// field of the screen state is covered only once Describe prints it.
class PlainShortcut : public ::testing::TestWithParam<StreamCase> {
 protected:
  // A screen as the terminal has it: its window, history kept, a coloured
  // attribute, the cursor where the case starts.
  void Prepare(Screen& screen) const {
    const StreamCase& c = GetParam();
    screen.history.SetCapacity(40);
    screen.state.window = c.window;
    screen.state.default_window = c.window;
    screen.state.no_wrap = c.no_wrap;
    // The window must be set before it is cleared, and the cursor is placed last so that no
    // earlier step decides where the stream begins.
    ClearWindow(screen);
    SetColourCode(screen, 50, 1);
    SetCursor(screen, c.start_row, c.start_column);
  }
  // Builds a screen of its own, so the reference shares only the speaker, the clock and the two
  // flags with the screen under test.
  std::string ByteByByte() {
    Screen screen{speaker, clock, beep_off, bright_background};
    Prepare(screen);
    for (char byte : GetParam().stream) InterpretByte(screen, static_cast<uint8_t>(byte));
    return Describe(screen);
  }

  // These are members of the fixture so that they outlive the screens that the tests construct
  // from them.
  TestClock clock;
  CountingSpeaker speaker;
  bool beep_off = false;
  bool bright_background = false;
};

TEST_P(PlainShortcut, DisplayByteEndsAsTheWholeInterpreter) {
  Screen screen{speaker, clock, beep_off, bright_background};
  Prepare(screen);
  for (char byte : GetParam().stream) DisplayByte(screen, static_cast<uint8_t>(byte));
  EXPECT_EQ(Describe(screen), ByteByByte());
}

// Runs cut anywhere: a sequence, a pair or a wrap may straddle two calls.
TEST_P(PlainShortcut, DisplayBytesInRunsOfAnyLengthEndsAsTheWholeInterpreter) {
  const std::string expected = ByteByByte();
  const std::string& stream = GetParam().stream;
  // Runs of 1, 2 and 3 cut inside pairs and short sequences, 81 is one more than a row holds, and
  // the last value hands over the stream in one call.
  for (size_t run : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{81}, stream.size()}) {
    Screen screen{speaker, clock, beep_off, bright_background};
    Prepare(screen);
    const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
    // The last run is shortened to what is left: the 27 bytes of PlainText in runs of 7 go as 7,
    // 7, 7 and 6.
    for (size_t from = 0; from < stream.size(); from += run)
      DisplayBytes(screen, bytes + from, run < stream.size() - from ? run : stream.size() - from);
    EXPECT_EQ(Describe(screen), expected) << "runs of " << run;
  }
}

// The streams aim at places where a shortcut could differ from the interpreter: row ends, window
// edges, pairs, modes and unfinished sequences. For example, 79 times k fills columns 0 to 78, so
// the lead byte meets column 79. Literals such as "\x82" "Acd" are split because the A would
// otherwise count as a hex digit. The names become test names, so they may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Streams, PlainShortcut,
    ::testing::Values(
        StreamCase{"PlainText", kTerminal, 0, 0, "Hello, world: plain text ~!"},
        StreamCase{"WrapsAtColumn80", kTerminal, 3, 0, Repeat("0123456789", 25)},
        StreamCase{"FullRowThenCrLf", kTerminal, 3, 0, Repeat("x", 80) + "\r\nnext"},
        StreamCase{"FullRowThenLfAloneLeavesAnEmptyLine", kTerminal, 3, 0, Repeat("y", 80) + "\nmore"},
        StreamCase{"ScrollsTheTerminalIntoTheHistory", kTerminal, 20, 0, Lines(60)},
        StreamCase{"WrapsOnTheBottomRowAndScrolls", kTerminal, 23, 70, Repeat("abcdefghij", 12)},
        StreamCase{"ScrollsInsideARegion", kRegion, 9, 20, Lines(12) + Repeat("r", 50)},
        StreamCase{"StartsRightOfTheRegion", kRegion, 7, 60, "outside then in"},
        StreamCase{"StartsLeftOfTheRegion", kRegion, 7, 2, "left of the region and on"},
        StreamCase{"NarrowWindow", kNarrow, 0, 30, Repeat("narrow ", 20)},
        StreamCase{"LeadByteAtTheLastColumn", kTerminal, 2, 0, Repeat("k", 79) + "\x82\xa0" "after"},
        StreamCase{"LeadByteAfterAFullRow", kTerminal, 2, 0, Repeat("k", 80) + "\x88\x9f" "after"},
        StreamCase{"LeadByteTakesAPrintableTrail", kTerminal, 0, 0, "ab\x82" "Acd\x82\r"},
        StreamCase{"JisModeTakesPrintablesAsPairs", kTerminal, 0, 0, "\x1b$B\x30\x21\x30\x22 text\x1b(Bmore"},
        StreamCase{"EscapeSequencesBetweenText",
                   kTerminal, 4, 0, "ab\x1b[31mred\x1b[1;44mblue\x1b[mwhite\x1b[5;70Hthere and on\x1b[K"},
        StreamCase{"ColoursAndReverse", kTerminal, 0, 0, "\x1b[7mrev\x1b[33myellow\x1b[0m plain\x1b[37;40m x"},
        StreamCase{"UnfinishedSequenceSwallowsText", kTerminal, 0, 0, "a\x1b[6nABC\x1b[12345678901234xyz"},
        StreamCase{"CursorAddressTakesPrintables", kTerminal, 0, 0, "\x1b=%0at 5,16\x1b=!!home"},
        StreamCase{"TabsBetweenText", kTerminal, 0, 0, "a\tbc\tdefghijk\t" + Repeat("t", 60) + "\tend"},
        StreamCase{"NoWrapOverwritesTheRightColumn", kTerminal, 6, 70, Repeat("w", 20) + "\r\nnext", 1},
        StreamCase{"GraphicModeAndKatakana", kTerminal, 0, 0, "\x1b)3\x82\xe0z\x1b)0\xb1\xb2text"},
        StreamCase{"RandomBytes", kTerminal, 0, 0, RandomStream()},
        StreamCase{"RandomBytesInARegion", kRegion, 5, 20, RandomStream()}),
    [](const ::testing::TestParamInfo<StreamCase>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace peliotre::testing
