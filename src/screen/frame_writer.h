#pragma once
// The bytes of one frame for the host terminal: the glyphs that changed,
// the status text, the cursor's place, each as the terminal's terminfo entry
// spells it, gathered in a fixed buffer and sent with as few write() calls
// as it takes (one for a frame of a few rows).
//
// It keeps the terminal's cursor and attributes as they were left, so that a
// glyph next to the last one goes without a cursor move and a run of one
// colour with one attribute change. The glyphs' widths are the terminal's
// own (the character map asks wcwidth), so the cursor moves as they say.
#include <cstddef>
#include <cstdint>

#include "screen/character_map.h"

namespace peliotre {

// A terminal's sequences, read from the terminfo entry in use.
struct TerminalSequences {
  const char* cursor_address = nullptr;  // cup
  const char* attributes_off = nullptr;  // sgr0
  const char* bold = nullptr;
  const char* reverse = nullptr;          // rev
  // setaf and setab of each PC colour, worked out once (empty: none).
  char foreground[8][24] = {};
  char background[16][24] = {};
  const char* clear_to_line_end = nullptr;  // el
  const char* cursor_style = nullptr;       // Ss, the cursor's look (xterm's extension)
  const char* cursor_reset = nullptr;       // Se
  bool colours = false;                   // both colour sequences, 8 colours or more
  bool bright_backgrounds = false;        // 16 colours: the PC's blink bit as a bright background
  bool moves_with_attributes = false;     // msgr
  bool last_cell_scrolls = false;         // am without xenl: the bottom-right cell is left alone
};

// A string of the terminal's terminfo entry, or nullptr when it has none.
const char* StringCapability(const char* name);
// The sequences of the terminal ncurses set up.
TerminalSequences ReadTerminalSequences();

class FrameWriter {
 public:
  void SetSequences(const TerminalSequences& sequences) { sequences_ = sequences; }
  // Where the bytes go, and the terminal's size.
  void SetOutput(int fd) { fd_ = fd; }
  void SetSize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
  }
  // The terminal was cleared, the cursor left at the top left and no
  // attributes on.
  void TerminalCleared();

  void PutGlyph(int row, int column, const Glyph& glyph);
  // Text of at most columns characters in reverse, the rest of the row cleared.
  void PutStatusRow(int row, const char* text, int columns);
  void MoveCursor(int row, int column);
  // No attributes and the cursor at the top left, sent: how ncurses, which
  // draws only whole cleared screens, last left the terminal.
  bool HandBack();
  // The same as bytes, for a signal handler that cannot ask the writer.
  size_t HandBackBytes(char* out, size_t room) const;
  // Sends what was gathered; false when the terminal is gone.
  bool Flush();

 private:
  void Append(const char* bytes, size_t length);
  void AppendSequence(const char* sequence);
  void SetAttribute(uint8_t attribute);
  void ResetAttributes();

  static constexpr size_t kBufferSize = 32 * 1024;
  // A glyph with its move and attributes never takes more.
  static constexpr size_t kLargestPiece = 256;
  TerminalSequences sequences_;
  int fd_ = -1;
  int rows_ = 0, columns_ = 0;
  char buffer_[kBufferSize];
  size_t used_ = 0;
  bool lost_ = false;
  int cursor_row_ = -1, cursor_column_ = -1;  // -1: unknown
  // The PC attribute in effect, or one of these.
  static constexpr int kUnknown = -1, kPlain = -2, kReverseText = -3;
  int attribute_ = kUnknown;
};

}  // namespace peliotre
