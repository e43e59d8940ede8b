#pragma once
// The history view's parts that tests reach: the text the view scrolls over
// (the kept rows, then the terminal window as it stood when the view opened)
// and the forward search on it.
#include <cstdint>

#include "platform/cell_store.h"
#include "screen/history_ring.h"

namespace peliotre {

inline constexpr int kLiveRows = 24;  // the terminal window; row 24 is the notice row

// Rows that scroll off while the view is open join the ring behind the
// view's back: the text stays as it was at opening, and a kept row the ring
// has since forgotten reads as blanks.
struct HistoryText {
  void Open(const HistoryRing& history, const CellStore& cells);
  int rows() const { return kept + kLiveRows; }
  const Cell* Row(int index) const;

  const HistoryRing* ring = nullptr;
  int kept = 0;
  uint64_t pushed_at_open = 0;
  Cell live[kLiveRows][kScreenColumns]{};
};

// The first row from from_row on that holds pattern starting on a character
// (never on the second byte of a Shift-JIS pair); -1 when none. *column is
// where the match begins.
int FindForward(const HistoryText& text, int from_row, const uint8_t* pattern, int length, int* column);

}  // namespace peliotre
