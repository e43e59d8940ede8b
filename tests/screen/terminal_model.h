#pragma once
// A small xterm for the tests: applies what the renderer writes (cursor
// addressing, SGR, clears, UTF-8 text with wide characters as xterm places
// them) to a grid, so that a test can compare what a terminal would show.
#include <cwchar>
#include <string>
#include <vector>

namespace peliotre {

class TerminalModel {
 public:
  struct Cell {
    char32_t code = U' ';  // 0: covered by the wide character to its left
    std::string attributes;  // the SGR parameters in effect when written
    bool operator==(const Cell&) const = default;
  };

  TerminalModel(int rows, int columns) : rows_(rows), columns_(columns), cells_(rows * columns) {}

  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) i = Step(bytes, i);
  }
  const Cell& At(int row, int column) const { return cells_[row * columns_ + column]; }
  std::vector<Cell> Row(int row) const {
    return std::vector<Cell>(cells_.begin() + row * columns_, cells_.begin() + (row + 1) * columns_);
  }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  // Bytes that were neither text nor a sequence this model knows.
  int unknown() const { return unknown_; }

 private:
  size_t Step(const std::string& b, size_t i) {
    unsigned char c = static_cast<unsigned char>(b[i]);
    if (c == 0x1B) return Escape(b, i + 1);
    if (c == '\r') {
      column_ = 0;
      wrap_pending_ = false;
      return i + 1;
    }
    if (c < 0x20) return i + 1;
    // UTF-8.
    int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? c : c & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < b.size(); ++k) code = (code << 6) | (b[i + k] & 0x3F);
    Put(code);
    return i + length;
  }

  size_t Escape(const std::string& b, size_t i) {
    if (i >= b.size()) return i;
    char kind = b[i];
    if (kind == '(' || kind == ')') return i + 2;  // character set choice
    if (kind != '[') return i + 1;                 // ESC =, ESC >, ESC 7 ...
    size_t start = ++i;
    while (i < b.size() && (b[i] < 0x40 || b[i] > 0x7E)) ++i;
    if (i >= b.size()) return i;
    std::string parameters = b.substr(start, i - start);
    Control(b[i], parameters);
    return i + 1;
  }

  static std::vector<int> Numbers(const std::string& parameters) {
    std::vector<int> numbers{0};
    for (char c : parameters) {
      if (c == ';') numbers.push_back(0);
      else if (c >= '0' && c <= '9') numbers.back() = numbers.back() * 10 + (c - '0');
    }
    return numbers;
  }

  void Control(char final, const std::string& parameters) {
    std::vector<int> n = Numbers(parameters);
    wrap_pending_ = false;
    switch (final) {
      case 'H':
        row_ = (n[0] ? n[0] : 1) - 1;
        column_ = (n.size() > 1 && n[1] ? n[1] : 1) - 1;
        break;
      case 'J':
        if (n[0] == 2) cells_.assign(cells_.size(), Cell{});
        break;
      case 'K':
        for (int column = column_; column < columns_; ++column) Clear(row_, column);
        break;
      case 'm':
        if (parameters.empty() || parameters == "0") attributes_.clear();
        else attributes_ += (attributes_.empty() ? "" : ";") + parameters;
        break;
      case 'h': case 'l': case 'r': break;  // modes and scroll regions
      default: ++unknown_;
    }
  }

  void Clear(int row, int column) { cells_[row * columns_ + column] = Cell{U' ', attributes_}; }

  // A half of a wide character written over leaves its other half blank.
  void Unpair(int row, int column) {
    Cell& cell = cells_[row * columns_ + column];
    if (cell.code == 0 && column > 0) Clear(row, column - 1);
    if (cell.code != 0 && column + 1 < columns_ && cells_[row * columns_ + column + 1].code == 0)
      Clear(row, column + 1);
  }

  void Put(char32_t code) {
    int width = wcwidth(static_cast<wchar_t>(code));
    if (width < 1) width = 1;
    if (wrap_pending_ || column_ + width > columns_) {
      column_ = 0;
      if (row_ < rows_ - 1) ++row_;
      wrap_pending_ = false;
    }
    for (int k = 0; k < width; ++k) Unpair(row_, column_ + k);
    cells_[row_ * columns_ + column_] = Cell{code, attributes_};
    if (width == 2) cells_[row_ * columns_ + column_ + 1] = Cell{0, attributes_};
    column_ += width;
    if (column_ >= columns_) {
      column_ = columns_ - 1;
      wrap_pending_ = true;
    }
  }

  int rows_, columns_;
  std::vector<Cell> cells_;
  int row_ = 0, column_ = 0;
  bool wrap_pending_ = false;
  std::string attributes_;
  int unknown_ = 0;
};

}  // namespace peliotre
