#pragma once
// The PC text screen, page 0: 25 rows of 80 cells, each a character byte and
// an attribute byte, with the hardware cursor. The renderer reads it; the
// video operations write it.
#include <cstdint>
#include <cstring>

namespace peliotre {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

enum class CursorShape : uint8_t { kUnderline, kBlock, kHidden };

class CellStore {
 public:
  // Writes outside the screen are ignored; reads there give a blank in 07h.
  Cell Read(int row, int column) const {
    if (!Inside(row, column)) return Cell{};
    return cells_[row][column];
  }
  // The cells of a row on the screen (0..24).
  const Cell* Row(int row) const { return cells_[row]; }
  void Write(int row, int column, Cell cell) {
    if (!Inside(row, column)) return;
    if (cells_[row][column] == cell) return;
    cells_[row][column] = cell;
    Touch();
  }
  // Scrolling moves row spans at once: the cells left..right of one row
  // into another. Parts off the screen are skipped; a source row off the
  // screen reads as blanks in 07h.
  void CopyRowSpan(int from_row, int to_row, int left, int right) {
    if (!ClipSpan(to_row, &left, &right)) return;
    if (from_row < 0 || from_row >= kScreenRows) {
      FillRowSpan(to_row, left, right, Cell{});
      return;
    }
    std::memmove(&cells_[to_row][left], &cells_[from_row][left], static_cast<size_t>(right - left + 1) * sizeof(Cell));
    Touch();
  }
  void FillRowSpan(int row, int left, int right, Cell cell) {
    if (!ClipSpan(row, &left, &right)) return;
    for (int column = left; column <= right; ++column) cells_[row][column] = cell;
    Touch();
  }
  void SetCursor(int row, int column) {
    cursor_row_ = row;
    cursor_column_ = column;
    Touch();
  }
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  void SetCursorShape(CursorShape shape) {
    shape_ = shape;
    Touch();
  }
  CursorShape cursor_shape() const { return shape_; }

  // Counts every change, so that the renderer skips a screen that did not
  // change; which rows changed it finds by comparing with what it drew.
  uint32_t generation() const { return generation_; }

  static bool Inside(int row, int column) {
    return row >= 0 && row < kScreenRows && column >= 0 && column < kScreenColumns;
  }

 private:
  void Touch() { ++generation_; }
  static bool ClipSpan(int row, int* left, int* right) {
    if (row < 0 || row >= kScreenRows) return false;
    if (*left < 0) *left = 0;
    if (*right > kScreenColumns - 1) *right = kScreenColumns - 1;
    return *left <= *right;
  }

  Cell cells_[kScreenRows][kScreenColumns]{};
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  CursorShape shape_ = CursorShape::kUnderline;
  uint32_t generation_ = 0;
};

}  // namespace peliotre
