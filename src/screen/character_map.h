#pragma once
// How the bytes of the screen cells look on a Unicode terminal: ASCII as is,
// half-width katakana, Shift-JIS pairs in two cells as one character, and a
// visible glyph for control bytes and other single bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/cell_store.h"

namespace peliotre {

struct Glyph {
  char32_t code = U' ';
  // 1: this cell; 2: this cell and the next (a wide character); 0: the cell
  // is covered by the wide character to its left.
  uint8_t width = 1;
  uint8_t attribute = 0x07;
};

inline constexpr char32_t kReplacementMark = 0xFFFD;

// The glyphs of one screen row.
void MapRow(const CellStore& cells, int row, Glyph (&glyphs)[kScreenColumns]);

// UTF-8 of a code point; returns the byte count (at most 4).
size_t EncodeUtf8(char32_t code, char* out);

// --screen-dump: the 25 rows as UTF-8 text lines, trailing blanks dropped.
bool WriteScreenDump(const CellStore& cells, const char* path);
// The same rows written to an open file.
void WriteScreenRows(const CellStore& cells, std::FILE* file);

}  // namespace peliotre
