// The history view: what it shows as the operator moves and searches, and
// that the live screen keeps taking received bytes under it.
#include "core/commands/history_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/command_dispatch.h"
#include "core/system.h"
#include "platform/keyboard.h"
#include "serial/serial_fixture.h"
#include "serial/terminal_mode.h"
#include "serial/uart.h"
#include "screen/video.h"

namespace peliotre {
namespace {

std::string CellsText(const CellStore& cells, int row) {
  std::string text;
  for (int column = 0; column < kScreenColumns; ++column) text += static_cast<char>(cells.Read(row, column).character);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// What each forced draw of the view showed, and what the test does then.
struct Presented {
  std::vector<std::string> top_rows;
  std::vector<std::string> status_rows;
  std::function<void()> on_draw;
};
Presented* g_presented = nullptr;

void RecordPresent(System& system, bool force) {
  if (!g_presented || !force || !system.screen.cover) return;
  g_presented->top_rows.push_back(CellsText(*system.screen.cover, 0));
  g_presented->status_rows.push_back(CellsText(*system.screen.cover, 24));
  if (g_presented->on_draw) g_presented->on_draw();
}

std::string* g_logged = nullptr;
void RecordLog(System&, int, uint8_t byte, bool) {
  if (g_logged) *g_logged += static_cast<char>(byte);
}

std::string Lines(int from, int to) {
  std::string text;
  for (int line = from; line <= to; ++line) text += "line " + std::to_string(line) + "\r\n";
  return text;
}

class HistoryView : public ::testing::Test {
 protected:
  HistoryView() {
    sys().screen.history.SetCapacity(10000);
    SetTextWindow(sys().screen, 0, 23, 0, 79);  // the terminal window, as start-up leaves it
    sys().present = RecordPresent;
    sys().serial.hand_offs.log_byte = RecordLog;
    sys().serial.hand_offs.logs = nullptr;  // takes every byte
    g_presented = &presented;
    g_logged = &logged;
  }
  ~HistoryView() override {
    g_presented = nullptr;
    g_logged = nullptr;
  }
  System& sys() { return f.system(); }
  ScriptedKeyboard& keys() { return f.sys.host.keyboard; }
  void Receive(const std::string& bytes) {
    f.line(0).Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    for (int fill = 0; fill < 1000; ++fill) {
      f.Pump(0);
      if (!ReceiveWaiting(sys())) break;
      while (ReceiveWaiting(sys())) ProcessReceiveRun(sys(), 256);
    }
  }
  void TypeKeys(const std::string& text) {
    for (char c : text) keys().Type(static_cast<uint8_t>(c));
  }
  void OpenView(const std::string& keys_in_view) {
    keys().Type(0x1C);
    keys().Type('U');
    TypeKeys(keys_in_view);
    keys().ReadKey();  // the prefix, read by the main loop
    RunCommandDispatch(sys());
  }
  std::string LiveScreen() {
    std::string text;
    for (int row = 0; row < kScreenRows; ++row) text += CellsText(sys().screen.cells, row) + "\n";
    return text + std::to_string(sys().screen.cells.cursor_row()) + "," +
           std::to_string(sys().screen.cells.cursor_column());
  }

  testing::SerialFixture f;
  Presented presented;
  std::string logged;
};

TEST_F(HistoryView, MovesThroughTheKeptRowsAndComesBackToTheLiveScreen) {
  Receive(Lines(1, 200));
  std::string live = LiveScreen();
  const std::string kPgUp{0x1C, 0x15}, kPgDn{0x1C, 0x04};
  // End arrives as its scan code, Home as 1Ah.
  OpenView(std::string{0x1A} + std::string{0x0A} + kPgDn + kPgUp + "\x4f" + std::string{0x0B} + "\x1b");
  std::vector<std::string> expected = {"line 178", "line 1", "line 2", "line 26", "line 2", "line 178", "line 177"};
  EXPECT_EQ(presented.top_rows, expected);
  EXPECT_EQ(presented.status_rows[1].substr(0, 24), " History 1-24 of 201  Up");
  EXPECT_EQ(LiveScreen(), live);
  EXPECT_EQ(sys().screen.cover, nullptr);
  EXPECT_EQ(keys().Remaining(), 0u);
}

TEST_F(HistoryView, SearchFindsForwardAndSaysWhenNothingIsLeft) {
  Receive(Lines(1, 200));
  // Backspace takes back the typed "x"; n finds the next; the last search
  // finds nothing and the view stays.
  OpenView(std::string{0x1A} + "/line 5x\b\r" + "n" + "/nowhere\r\x1b");
  ASSERT_GE(presented.top_rows.size(), 3u);
  // Draws: the view, Home, the empty field, one per key typed into it.
  EXPECT_EQ(presented.status_rows[3], "Search: l");
  size_t after_search = 3 + std::string("line 5x\b").size();
  EXPECT_EQ(presented.top_rows[after_search], "line 5");
  EXPECT_EQ(presented.top_rows[after_search + 1], "line 50");
  EXPECT_EQ(presented.top_rows.back(), "line 50");
  EXPECT_NE(presented.status_rows.back().find("not found"), std::string::npos);
}

TEST_F(HistoryView, ReceivedBytesAreLoggedAndShownOnTheLiveScreenMeanwhile) {
  Receive(Lines(1, 200));
  logged.clear();
  std::string more = Lines(201, 250);
  ASSERT_LT(more.size(), 2048u);  // the whole burst fits the receive ring
  presented.on_draw = [&] {
    presented.on_draw = nullptr;
    f.line(0).Feed(reinterpret_cast<const uint8_t*>(more.data()), more.size());
    f.Pump(0);
    for (int key = 0; key < 8; ++key) keys().Type(0x0B);  // each wait takes a run first
    keys().Type(0x1B);
  };
  OpenView("");
  EXPECT_EQ(logged, more);
  EXPECT_EQ(CellsText(sys().screen.cells, 22), "line 250");
  // The view itself stayed as it was when it opened.
  EXPECT_EQ(presented.top_rows.back(), "line 170");
  EXPECT_EQ(sys().screen.history.size(), 227);
}

struct SearchCase {
  const char* name;
  std::vector<std::string> rows;
  std::string pattern;
  int from_row;
  int row, column;
};

class HistorySearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(HistorySearch, FindsOnlyWholeCharacters) {
  const SearchCase& c = GetParam();
  HistoryRing ring;
  ring.SetCapacity(10);
  for (const std::string& text : c.rows) {
    Cell row[kScreenColumns];
    for (size_t i = 0; i < text.size(); ++i) row[i].character = static_cast<uint8_t>(text[i]);
    ring.Push(row);
  }
  HistoryText text;
  text.Open(ring, CellStore{});
  int column = -1;
  int row = FindForward(text, c.from_row, reinterpret_cast<const uint8_t*>(c.pattern.data()),
                        static_cast<int>(c.pattern.size()), &column);
  EXPECT_EQ(row, c.row);
  if (c.row >= 0) {
    EXPECT_EQ(column, c.column);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistorySearch,
    ::testing::Values(
        SearchCase{"Plain", {"abc", "xx boot: ok"}, "boot", 0, 1, 3},
        SearchCase{"FromALaterRow", {"boot", "none", "boot again"}, "boot", 1, 2, 0},
        // 82h A0h 82h A0h: "A0h 82h" straddles two characters and is no match
        SearchCase{"NotAcrossTwoDoubleByteCharacters", {"\x82\xa0\x82\xa0"}, "\xa0\x82", 0, -1, 0},
        SearchCase{"ADoubleByteCharacter", {"ab\x82\xa0\x83\x41"}, "\x83\x41", 0, 0, 4},
        // a single byte A after a pair whose trail is 41h as well
        SearchCase{"NotOnASecondByte", {"\x83\x41z"}, "Az", 0, -1, 0},
        SearchCase{"NotFound", {"abc"}, "abd", 0, -1, 0}),
    [](const ::testing::TestParamInfo<SearchCase>& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace peliotre
