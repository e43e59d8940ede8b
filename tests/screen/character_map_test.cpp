/*
 * Checks how the bytes stored in screen cells become Unicode glyphs and a UTF-8 text dump.
 * WriteRow puts raw bytes into a CellStore, MapRow or WriteScreenDump converts them, and the tests
 * compare the text and the glyph widths. A wide character has width 2 in its first cell and width
 * 0 in the second, so that column numbers stay those of the screen.
 */
#include "screen/character_map.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/test_platform.h"

namespace peliotre::testing {
namespace {

std::string Utf8(const Glyph (&glyphs)[kScreenColumns], int from, int to) {
  std::string text;
  for (int column = from; column <= to; ++column) {
    // A width of 0 marks the second cell of a wide character whose code was already added.
    if (glyphs[column].width == 0) continue;
    // UTF-8 needs at most four bytes for a character, and the returned length is used, so no
    // terminator is required.
    char bytes[4];
    text.append(bytes, EncodeUtf8(glyphs[column].code, bytes));
  }
  return text;
}

void WriteRow(CellStore& cells, int row, const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i)
    cells.Write(row, static_cast<int>(i), Cell{static_cast<uint8_t>(bytes[i]), 0x0C});
}

TEST(CharacterMapTest, CellsBecomeTheCharactersTheyShow) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string shown;
  };
  // The explicit length 3 keeps the zero byte inside the string. In the last case the pair 0x83
  // 0x9F gives a narrow letter, so its second cell is shown as a blank and three bytes still fill
  // three columns.
  const Case cases[] = {
      {"ASCII", "Ab~", "Ab~"},
      {"cleared cell is blank", std::string("a\0b", 3), "a b"},
      {"pair as one character", "\x82\xa0!", "あ!"},
      {"kanji", "\x8a\xbf\x8e\x9a", "漢字"},
      {"half-width katakana", "\xb1\xdf", "ｱﾟ"},
      {"control bytes visible", "\x01\x1b\x7f", "☺←⌂"},
      {"bad pair two marks", "\x81\x20x", "\uFFFD\uFFFDx"},
      {"single high bytes", "\x80\xa0\xfd", "Çá²"},
      {"narrow pair keeps two cells", "\x83\x9f|", "Α |"},
  };
  for (const Case& c : cases) {
    CellStore cells;
    WriteRow(cells, 3, c.bytes);
    Glyph glyphs[kScreenColumns];
    MapRow(cells, 3, glyphs);
    // Only the cells written are compared; the rest of the row would add blanks.
    int last = static_cast<int>(c.bytes.size()) - 1;
    EXPECT_EQ(Utf8(glyphs, 0, last), c.shown) << c.name;
    EXPECT_EQ(glyphs[0].attribute, 0x0C) << c.name;
  }
}

TEST(CharacterMapTest, WideCharacterCoversItsTrailCell) {
  CellStore cells;
  WriteRow(cells, 0, "\x82\xa0");
  Glyph glyphs[kScreenColumns];
  MapRow(cells, 0, glyphs);
  EXPECT_EQ(glyphs[0].width, 2);
  EXPECT_EQ(glyphs[1].width, 0);
  EXPECT_EQ(glyphs[2].width, 1);
}

TEST(CharacterMapTest, LeadByteInTheLastColumnIsAMark) {
  CellStore cells;
  // Column 79 is the last one, so there is no cell left that could hold the trail byte.
  cells.Write(0, 79, Cell{0x82, 0x07});
  Glyph glyphs[kScreenColumns];
  MapRow(cells, 0, glyphs);
  EXPECT_EQ(glyphs[79].code, kReplacementMark);
  EXPECT_EQ(glyphs[79].width, 1);
}

TEST(ScreenDumpTest, WritesTwentyFiveUtf8LinesWithoutTrailingBlanks) {
  TempDirectory directory;
  CellStore cells;
  WriteRow(cells, 0, "hello  ");
  WriteRow(cells, 24, "\x82\xa0 end");
  std::string path = directory.File("dump.txt");
  ASSERT_TRUE(WriteScreenDump(cells, path.c_str()));
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Row 0 loses its two trailing blanks, rows 1 to 23 are empty and give 23 line ends, and row 24
  // closes the 25 lines.
  std::string expected = "hello\n" + std::string(23, '\n') + "あ end\n";
  EXPECT_EQ(text.str(), expected);
  // The parent directory does not exist, so the file cannot be created and the call has to report
  // it.
  EXPECT_FALSE(WriteScreenDump(cells, directory.File("missing/dump.txt").c_str()));
}

}  // namespace
}  // namespace peliotre::testing
