// The history view: the rows that scrolled off the terminal window, shown
// full screen over the live screen, which keeps taking what the lines send.
#include "core/commands/history_view.h"

#include <cstdio>
#include <cstring>

#include "common/key_codes.h"
#include "common/text_ops.h"
#include "core/menu_commands.h"
#include "core/system.h"
#include "ui/key_reader.h"
#include "ui/modal_wait.h"

namespace peliotre {
namespace {

// Rows count from 0: the text fills rows 0 to 23 and the status bar sits on row 24.
constexpr int kViewRows = 24;
constexpr int kStatusRow = 24;
constexpr uint8_t kEnd = 0x4F;  // the End key arrives as its scan code
constexpr uint8_t kTextAttribute = 0x07;
constexpr uint8_t kBarAttribute = 0x70;
constexpr uint8_t kMatchAttribute = 0x70;
constexpr int kPatternSize = 60;

// The caller keeps column + length within kScreenColumns; nothing here stops a read past the row's
// end.
bool Matches(const Cell* row, int column, const uint8_t* pattern, int length) {
  for (int i = 0; i < length; ++i)
    if (row[column + i].character != pattern[i]) return false;
  return true;
}

// The state of one opening of the view. It draws into its own cells, so the live screen's cells
// are never written from here.
struct View {
  HistoryText text;
  CellStore cells;
  int top = 0;
  // The row of the last match, or -1 for none; DrawView highlights pattern_length cells from
  // found_column on it.
  int found_row = -1;
  int found_column = 0;
  uint8_t pattern[kPatternSize + 1] = {};
  int pattern_length = 0;
  bool prompting = false;
  char notice[48] = "";

  int LastTop() const { return text.rows() - kViewRows; }
  // Clamps to the last page first and to 0 second, so a text shorter than a page, where LastTop is
  // negative, still starts at 0. With 100 rows LastTop is 76: MoveTo(90) gives 76, MoveTo(-24)
  // gives 0.
  void MoveTo(int row) {
    if (row > LastTop()) row = LastTop();
    top = row < 0 ? 0 : row;
  }
};

void WriteText(CellStore& cells, int row, int column, const char* text, uint8_t attribute) {
  for (; *text && column < kScreenColumns; ++text, ++column)
    cells.Write(row, column, Cell{static_cast<uint8_t>(*text), attribute});
}

void DrawStatusRow(View& view) {
  CellStore& cells = view.cells;
  // The whole bar is blanked first, so a shorter text leaves nothing of the longer one before it.
  for (int column = 0; column < kScreenColumns; ++column) cells.Write(kStatusRow, column, Cell{' ', kBarAttribute});
  if (view.prompting) {
    WriteText(cells, kStatusRow, 0, "Search: ", kBarAttribute);
    for (int i = 0; i < view.pattern_length; ++i)
      cells.Write(kStatusRow, 8 + i, Cell{view.pattern[i], kBarAttribute});
    cells.SetCursor(kStatusRow, 8 + view.pattern_length);
    cells.SetCursorShape(CursorShape::kUnderline);
    return;
  }
  char line[160];
  int first = view.top + 1, last = view.top + kViewRows;
  std::snprintf(line, sizeof line, " History %d-%d of %d%.12s  Up Dn PgUp PgDn Home End  / search  n next  ESC back",
                first, last, view.text.rows(), view.notice);
  WriteText(cells, kStatusRow, 0, line, kBarAttribute);
  cells.SetCursorShape(CursorShape::kHidden);
}

void DrawView(System& system, View& view) {
  for (int row = 0; row < kViewRows; ++row) {
    int index = view.top + row;
    const Cell* source = index >= 0 && index < view.text.rows() ? view.text.Row(index) : nullptr;
    for (int column = 0; column < kScreenColumns; ++column) {
      // A copy, so the highlight below changes only what is drawn and not the history row.
      Cell cell = source ? source[column] : Cell{' ', kTextAttribute};
      if (index == view.found_row && column >= view.found_column && column < view.found_column + view.pattern_length)
        cell.attribute = kMatchAttribute;
      view.cells.Write(row, column, cell);
    }
  }
  DrawStatusRow(view);
  if (system.present) system.present(system, true);
}

// The modal key wait with the received bytes still taken: they are logged,
// repeated and drawn on the live screen under the view.
uint8_t WaitForViewKey(System& system) { return WaitForKeyCode(system, ReceivedBytes::kTaken); }

void Search(View& view) {
  view.notice[0] = '\0';
  if (view.pattern_length == 0) return;
  // A repeated search goes on from the row after the last match, so each row is stopped at once at
  // most; without a match it starts at the top row shown. It does not wrap, and a failed search
  // leaves the last match in place.
  int from = view.found_row >= 0 ? view.found_row + 1 : view.top;
  int column = 0;
  int row = FindForward(view.text, from, view.pattern, view.pattern_length, &column);
  if (row < 0) {
    std::snprintf(view.notice, sizeof view.notice, "  not found");
    return;
  }
  view.found_row = row;
  view.found_column = column;
  // The found row is the top row unless the text ends before a full page.
  view.MoveTo(row);
}

// The search text, typed on the status row: characters and Shift-JIS pairs,
// Backspace takes back a whole character, Enter searches, ESC leaves it.
void PromptForPattern(System& system, View& view) {
  view.prompting = true;
  uint8_t typed[kPatternSize + 1] = {};
  int length = 0;
  std::memcpy(view.pattern, typed, sizeof typed);
  view.pattern_length = 0;
  while (true) {
    DrawView(system, view);
    uint8_t key = WaitForViewKey(system);
    if (key == key::kEscape || key == key::kEnter) {
      view.prompting = false;
      if (key == key::kEscape) view.pattern_length = 0;
      // Forgetting the old match makes the new search start at the top row shown, and after ESC it
      // takes the highlight away.
      view.found_row = -1;
      if (key == key::kEnter) Search(view);
      return;
    }
    if (key == key::kBackspace) {
      // With 'a', 0x83, 0x41 typed, the last byte is the second of a pair, so the length goes from
      // 3 to 1; after plain 'a', 'b' it goes from 2 to 1.
      if (length > 0) length -= (length >= 2 && OnSecondByte(typed, static_cast<size_t>(length - 1))) ? 2 : 1;
    } else if (key >= 0x20 && key != 0x7F && length < kPatternSize) {
      typed[length++] = key;
    }
    typed[length] = 0;
    std::memcpy(view.pattern, typed, sizeof typed);
    view.pattern_length = length;
  }
}

// Moves the view by a key; false when the key ends it.
bool MoveByKey(System& system, View& view, uint8_t key) {
  switch (key) {
    case key::kUp: view.MoveTo(view.top - 1); break;
    case key::kDown: view.MoveTo(view.top + 1); break;
    case key::kHome: view.MoveTo(0); break;
    case kEnd: view.MoveTo(view.LastTop()); break;
    case key::kCommandPrefix: {
      // PgUp and PgDn come as the prefix and their code; other commands
      // wait until the view is left.
      uint8_t second = ReadKeyCode(system);
      if (second == key::kPageUp) view.MoveTo(view.top - kViewRows);
      if (second == key::kPageDown) view.MoveTo(view.top + kViewRows);
      break;
    }
    case '/':
      PromptForPattern(system, view);
      break;
    case 'n':
      Search(view);
      break;
    case key::kEscape:
      return false;
    default:
      break;
  }
  return true;
}

}  // namespace

// The live rows are copied because the screen goes on changing under the view. The history rows
// stay in the ring, which must outlive this object; the push count taken here lets Row find them
// again later.
void HistoryText::Open(const HistoryRing& history, const CellStore& cells) {
  ring = &history;
  kept = history.size();
  pushed_at_open = history.pushed();
  for (int row = 0; row < kLiveRows; ++row)
    for (int column = 0; column < kScreenColumns; ++column) live[row][column] = cells.Read(row, column);
}

const Cell* HistoryText::Row(int index) const {
  static constexpr Cell kBlankRow[kScreenColumns]{};
  if (index >= kept) return live[index - kept];
  int64_t since = static_cast<int64_t>(ring->pushed() - pushed_at_open);
  // How many of the rows kept at opening the ring has since lost. Opened with 1000 rows in a ring
  // full at 1000, after 5 pushes: 1000 + 5 - 1000 = 5, so indexes 0 to 4 are blank and index 5 is
  // the ring's row 0. While the ring still grows, this is 0.
  int64_t dropped = kept + since - ring->size();
  if (index < dropped) return kBlankRow;
  return ring->Row(static_cast<int>(index - dropped));
}

int FindForward(const HistoryText& text, int from_row, const uint8_t* pattern, int length, int* column) {
  if (length <= 0 || length > kScreenColumns) return -1;
  for (int row = from_row < 0 ? 0 : from_row; row < text.rows(); ++row) {
    const Cell* cells = text.Row(row);
    for (int start = 0; start + length <= kScreenColumns;) {
      if (Matches(cells, start, pattern, length)) {
        *column = start;
        return row;
      }
      // Stepping over whole pairs keeps a match from starting on a second byte: a search for 'A'
      // (0x41) does not stop inside the pair 0x83 0x41.
      start += IsLeadByteByTable(cells[start].character) ? 2 : 1;
    }
  }
  return -1;
}

void CommandHistory(System& system) {
  Screen& screen = system.screen;
  View view;
  view.text.Open(screen.history, screen.cells);
  // Opens on the last page, which ends with the live rows.
  view.MoveTo(view.LastTop());
  screen.cover = &view.cells;
  do {
    DrawView(system, view);
  } while (MoveByKey(system, view, WaitForViewKey(system)));
  // The cover points into the local view, so it must be cleared before this function returns.
  screen.cover = nullptr;
  if (system.present) system.present(system, true);
}

}  // namespace peliotre
