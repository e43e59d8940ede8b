/*
 * Keeps screen rows in one flat array, where Push overwrites at next_ and Row turns an age into a
 * slot.
 */
#include "screen/history_ring.h"

#include <algorithm>

namespace peliotre {

void HistoryRing::SetCapacity(int rows) {
  rows = std::clamp(rows, 0, kMaxHistoryRows);
  cells_.reset(rows > 0 ? new Cell[static_cast<size_t>(rows) * kScreenColumns] : nullptr);
  capacity_ = rows;
  size_ = 0;
  next_ = 0;
}

HistoryRing& HistoryRing::operator=(const HistoryRing& other) {
  if (this == &other) return *this;
  SetCapacity(other.capacity_);
  if (capacity_ > 0) std::copy(&other.cells_[0], &other.cells_[0] + static_cast<size_t>(capacity_) * kScreenColumns, &cells_[0]);
  size_ = other.size_;
  next_ = other.next_;
  pushed_ = other.pushed_;
  return *this;
}

void HistoryRing::Push(const Cell* row) {
  if (capacity_ == 0) return;
  std::copy(row, row + kScreenColumns, &cells_[static_cast<size_t>(next_) * kScreenColumns]);
  next_ = next_ + 1 == capacity_ ? 0 : next_ + 1;
  if (size_ < capacity_) ++size_;
  ++pushed_;
}

const Cell* HistoryRing::Row(int index) const {
  // Until the ring is full the oldest row is in slot 0, afterwards in next_. With capacity 4 and 6
  // pushes, next_ is 2 and Row(3), the newest, is slot 1.
  int oldest = size_ < capacity_ ? 0 : next_;
  int slot = (oldest + index) % capacity_;
  return &cells_[static_cast<size_t>(slot) * kScreenColumns];
}

}  // namespace peliotre
