#pragma once
// The rows that scrolled off the top of the terminal window, oldest first, in
// a ring of fixed size with their attributes. The ring is sized once at start
// (0 rows: no history); pushing never allocates.
#include <cstdint>
#include <memory>

#include "platform/cell_store.h"

namespace peliotre {

inline constexpr int kDefaultHistoryRows = 10000;
inline constexpr int kMaxHistoryRows = 200000;

class HistoryRing {
 public:
  HistoryRing() = default;
  // A copy keeps its own rows (tests put a whole screen back as it was).
  HistoryRing(const HistoryRing& other) { *this = other; }
  HistoryRing& operator=(const HistoryRing& other);

  // Drops what was kept. Called before the first row arrives.
  void SetCapacity(int rows);
  int capacity() const { return capacity_; }
  int size() const { return size_; }
  // A whole screen row (80 cells); the oldest row goes when the ring is full.
  void Push(const Cell* row);
  // Row index 0 is the oldest kept.
  const Cell* Row(int index) const;
  // Rows pushed since start, also those the ring has forgotten.
  uint64_t pushed() const { return pushed_; }

 private:
  std::unique_ptr<Cell[]> cells_;
  int capacity_ = 0;
  int size_ = 0;
  int next_ = 0;  // where the next row goes
  uint64_t pushed_ = 0;
};

}  // namespace peliotre
