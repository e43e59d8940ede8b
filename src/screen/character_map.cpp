/*
 * Turns rows of screen cells into Unicode glyphs and UTF-8 text. MapRow walks a row from the left,
 * taking single bytes from fixed glyph tables and a lead byte with its right neighbour from a pair
 * table that iconv fills on first use. WriteScreenRows encodes those glyphs line by line, and
 * WriteScreenDump does it for a file it opens and closes. The pair table is shared by all callers
 * and only read once it is built.
 */
#include "screen/character_map.h"

#include <iconv.h>
#include <locale.h>

#include <cstdio>
#include <cwchar>
#include <mutex>

#include "common/text_ops.h"

namespace peliotre {
namespace {

// The PC's glyphs for the bytes 01h..1Fh, so that control bytes drawn as
// characters stay visible.
constexpr char32_t kControlGlyphs[32] = {
    U' ',     U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};

// The PC's glyphs for 80h..9Fh and E0h..FFh, shown where such a byte stands
// alone (not as the lead byte of a pair).
constexpr char32_t kHighGlyphs80[32] = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192'};
constexpr char32_t kHighGlyphsE0[32] = {
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u25A1'};

// The ranges cover all 256 values, so a glyph comes back for any byte. Katakana keep their order:
// B1h gives FF61h + 10h = FF71h.
char32_t SingleByteGlyph(uint8_t byte) {
  if (byte < 0x20) return kControlGlyphs[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return U'\u2302';
  if (byte < 0xA0) return kHighGlyphs80[byte - 0x80];
  if (byte == 0xA0) return U'\u00E1';
  if (byte < 0xE0) return U'\uFF61' + (byte - 0xA1);  // half-width katakana
  return kHighGlyphsE0[byte - 0xE0];
}

// Every Shift-JIS pair, converted once: lead 81h..FCh, trail 40h..FCh.
constexpr int kFirstLead = 0x81, kLeads = 0xFC - 0x81 + 1;
constexpr int kFirstTrail = 0x40, kTrails = 0xFC - 0x40 + 1;

struct PairGlyph {
  char32_t code = 0;   // 0: no character (a bad pair)
  uint8_t width = 0;   // columns the character takes on a terminal
};

// 124 leads by 189 trails, 23,436 entries, indexed by the distance from the first lead and trail.
// An entry left at zero reads as a bad pair.
struct PairTable {
  PairGlyph glyphs[kLeads][kTrails];
};

char32_t ConvertPair(iconv_t converter, uint8_t lead, uint8_t trail) {
  char in_bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  unsigned char out_bytes[8] = {};
  char* in = in_bytes;
  char* out = reinterpret_cast<char*>(out_bytes);
  size_t in_left = 2, out_left = sizeof out_bytes;
  // Puts the converter back in its initial state, so that a pair that failed before has no effect
  // on this one.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &in, &in_left, &out, &out_left) == static_cast<size_t>(-1)) return 0;
  // The buffer has room for two code points, so a pair that is really two single characters shows
  // up here: B1h 41h converts to a katakana and an A, 8 bytes, and is rejected.
  if (sizeof out_bytes - out_left != 4) return 0;  // one code point only
  return static_cast<char32_t>(out_bytes[0] | out_bytes[1] << 8 | out_bytes[2] << 16 | out_bytes[3] << 24);
}

const PairTable& Pairs() {
  static PairTable table_storage;
  static PairTable* table = &table_storage;
  static std::once_flag built;
  // Concurrent first callers wait here until one of them has filled the table. If the converter
  // cannot be opened the table stays zeroed, and each pair is then shown as replacement marks.
  std::call_once(built, [] {
    iconv_t converter = iconv_open("UTF-32LE", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) return;
    // Widths as a UTF-8 terminal sees them, whatever the process locale.
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    // uselocale changes the locale of this thread only, so other threads keep theirs during the
    // build.
    locale_t previous = utf8 ? uselocale(utf8) : static_cast<locale_t>(nullptr);
    for (int lead = 0; lead < kLeads; ++lead) {
      for (int trail = 0; trail < kTrails; ++trail) {
        char32_t code = ConvertPair(converter, static_cast<uint8_t>(kFirstLead + lead),
                                    static_cast<uint8_t>(kFirstTrail + trail));
        if (code == 0) continue;
        // Without the UTF-8 locale each pair counts as two columns wide. wcwidth gives -1 for
        // unprintable and 0 for combining characters; these are dropped, since they could not fill
        // a cell.
        int width = utf8 ? wcwidth(static_cast<wchar_t>(code)) : 2;
        if (width < 1) continue;
        table->glyphs[lead][trail] = PairGlyph{code, static_cast<uint8_t>(width > 2 ? 2 : width)};
      }
    }
    if (utf8) {
      // The thread must leave the locale before it is freed.
      uselocale(previous);
      freelocale(utf8);
    }
    iconv_close(converter);
  });
  return *table;
}

PairGlyph LookUpPair(uint8_t lead, uint8_t trail) {
  // Keeps the indexes inside the table whatever bytes the cells hold, as the trail is simply the
  // next cell's content.
  if (lead < kFirstLead || lead > 0xFC || trail < kFirstTrail || trail > 0xFC) return {};
  return Pairs().glyphs[lead - kFirstLead][trail - kFirstTrail];
}

}  // namespace

// Sets each element of glyphs exactly once: a step fills one column and moves on by one, or fills
// two and moves on by two.
void MapRow(const CellStore& cells, int row, Glyph (&glyphs)[kScreenColumns]) {
  int column = 0;
  while (column < kScreenColumns) {
    Cell cell = cells.Read(row, column);
    if (!IsLeadByteByTable(cell.character)) {
      glyphs[column++] = Glyph{SingleByteGlyph(cell.character), 1, cell.attribute};
      continue;
    }
    // A lead byte in the last column has no trail on this row; going on would read and write one
    // column past the end.
    if (column == kScreenColumns - 1) {
      glyphs[column++] = Glyph{kReplacementMark, 1, cell.attribute};
      continue;
    }
    Cell trail = cells.Read(row, column + 1);
    PairGlyph pair = LookUpPair(cell.character, trail.character);
    if (pair.code == 0) {
      glyphs[column] = Glyph{kReplacementMark, 1, cell.attribute};
      glyphs[column + 1] = Glyph{kReplacementMark, 1, trail.attribute};
    } else if (pair.width == 2) {
      // The wide character takes the lead cell's attribute for both columns; the trail cell's own
      // attribute is not used.
      glyphs[column] = Glyph{pair.code, 2, cell.attribute};
      glyphs[column + 1] = Glyph{0, 0, cell.attribute};
    } else {
      // A narrow character still fills both of its cells.
      glyphs[column] = Glyph{pair.code, 1, cell.attribute};
      glyphs[column + 1] = Glyph{U' ', 1, cell.attribute};
    }
    column += 2;
  }
}

// Writes no terminating NUL; out needs room for up to 4 bytes. U+2665 takes the three-byte branch
// and becomes E2h 99h A5h.
size_t EncodeUtf8(char32_t code, char* out) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code >> 18));
  out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

bool WriteScreenDump(const CellStore& cells, const char* path) {
  std::FILE* file = std::fopen(path, "w");
  if (!file) return false;
  WriteScreenRows(cells, file);
  // fclose writes out what is still buffered, so a failure there also makes the dump fail.
  return std::fclose(file) == 0;
}

void WriteScreenRows(const CellStore& cells, std::FILE* file) {
  for (int row = 0; row < kScreenRows; ++row) {
    Glyph glyphs[kScreenColumns];
    MapRow(cells, row, glyphs);
    // Room for 4 bytes in each column, and the newline.
    char line[kScreenColumns * 4 + 2];
    size_t length = 0, kept = 0;
    for (const Glyph& glyph : glyphs) {
      if (glyph.width == 0) continue;
      length += EncodeUtf8(glyph.code, line + length);
      // kept is the length up to the last glyph that is not a plain space, so later spaces are cut
      // off. A row with AB and then blanks gives 3 bytes, a blank row only the newline.
      if (glyph.code != U' ') kept = length;
    }
    line[kept++] = '\n';
    std::fwrite(line, 1, kept, file);
  }
}

}  // namespace peliotre
