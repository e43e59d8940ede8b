/*
 * Turns glyphs and status text into terminal bytes and gathers them in buffer_ until Flush sends
 * them. ReadTerminalSequences fills the table of sequences once ncurses has the terminal set up;
 * PutGlyph then goes through MoveCursor and SetAttribute, which append sequences only when the
 * tracked cursor or attribute differs. Those tracked fields must describe the terminal as the
 * buffered bytes will leave it, so code that appends bytes has to update them too.
 */
#include "screen/frame_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace peliotre {
namespace {

// tigetflag gives -1 for a name that is no flag, so a plain truth test would take that for yes.
bool FlagCapability(const char* name) { return tigetflag(name) > 0; }

// PC colour bits (blue 1, green 2, red 4) to the ANSI order (red 1, green 2, blue 4).
int AnsiColour(unsigned pc) { return ((pc & 4) ? 1 : 0) | (pc & 2) | ((pc & 1) ? 4 : 0); }

// A colour sequence for one colour, kept when it fits.
bool FormatColour(const char* sequence, int colour, char (&out)[24]) {
  // tiparm may reuse its buffer at the next call, so the text has to be copied.
  const char* text = tiparm(sequence, colour);
  if (!text || std::strlen(text) >= sizeof out) return false;
  std::snprintf(out, sizeof out, "%s", text);
  return true;
}

// A terminfo delay ($<5>) is left out: a terminal emulator or a console
// keeps up without the padding old hardware terminals needed.
size_t CopyWithoutDelays(const char* sequence, char* out, size_t room) {
  size_t length = 0;
  while (*sequence) {
    const char* delay = std::strstr(sequence, "$<");
    const char* end = delay ? std::strchr(delay, '>') : nullptr;
    // With "A$<5>B" the first pass copies A and goes on after the >, the second copies B. A $<
    // with no > after it is copied as it stands. No closing zero is written.
    size_t piece = end ? static_cast<size_t>(delay - sequence) : std::strlen(sequence);
    if (piece > room - length) piece = room - length;
    std::memcpy(out + length, sequence, piece);
    length += piece;
    if (!end) break;
    sequence = end + 1;
  }
  return length;
}

}  // namespace

const char* StringCapability(const char* name) {
  char* value = tigetstr(name);
  // tigetstr gives -1 for a name that is no string and null for one the terminal lacks; an empty
  // string counts as lacking too.
  if (!value || value == reinterpret_cast<char*>(-1) || !*value) return nullptr;
  return value;
}

TerminalSequences ReadTerminalSequences() {
  TerminalSequences s;
  s.cursor_address = StringCapability("cup");
  s.attributes_off = StringCapability("sgr0");
  s.bold = StringCapability("bold");
  s.reverse = StringCapability("rev");
  s.clear_to_line_end = StringCapability("el");
  s.cursor_style = StringCapability("Ss");
  s.cursor_reset = StringCapability("Se");
  s.moves_with_attributes = FlagCapability("msgr");
  s.last_cell_scrolls = FlagCapability("am") && !FlagCapability("xenl");
  const char* foreground = StringCapability("setaf");
  const char* background = StringCapability("setab");
  int colours = tigetnum("colors");
  s.colours = foreground && background && colours >= 8;
  s.bright_backgrounds = s.colours && colours >= 16;
  // One sequence that does not fit turns s.colours off and ends both loops, so there is never a
  // half-filled table in use.
  for (int colour = 0; s.colours && colour < 8; ++colour)
    s.colours = FormatColour(foreground, colour, s.foreground[colour]);
  for (int colour = 0; s.colours && colour < (s.bright_backgrounds ? 16 : 8); ++colour)
    s.colours = FormatColour(background, colour, s.background[colour]);
  return s;
}

void FrameWriter::TerminalCleared() {
  cursor_row_ = cursor_column_ = 0;
  attribute_ = kPlain;
}

void FrameWriter::Append(const char* bytes, size_t length) {
  if (kBufferSize - used_ < length) Flush();
  if (kBufferSize - used_ < length) return;  // the terminal is gone
  std::memcpy(buffer_ + used_, bytes, length);
  used_ += length;
}

void FrameWriter::AppendSequence(const char* sequence) {
  if (!sequence) return;
  // CopyWithoutDelays cuts what does not fit, so room is made first.
  if (kBufferSize - used_ < kLargestPiece) Flush();
  used_ += CopyWithoutDelays(sequence, buffer_ + used_, kBufferSize - used_);
}

void FrameWriter::ResetAttributes() {
  if (attribute_ == kPlain) return;
  AppendSequence(sequences_.attributes_off);
  attribute_ = kPlain;
}

void FrameWriter::MoveCursor(int row, int column) {
  if (row == cursor_row_ && column == cursor_column_) return;
  // Some terminals move the cursor well only with no attributes on.
  if (!sequences_.moves_with_attributes) ResetAttributes();
  AppendSequence(tiparm(sequences_.cursor_address, row, column));
  cursor_row_ = row;
  cursor_column_ = column;
}

void FrameWriter::SetAttribute(uint8_t attribute) {
  if (attribute_ == attribute) return;
  // Starting from sgr0 removes the last glyph's bold and colours. For 0x1E, bold goes on,
  // foreground 6 becomes ANSI 3 and background 1 becomes 4.
  AppendSequence(sequences_.attributes_off);
  if (attribute & 0x08) AppendSequence(sequences_.bold);
  if (sequences_.colours) {
    int background = AnsiColour((attribute >> 4) & 7);
    if ((attribute & 0x80) && sequences_.bright_backgrounds) background += 8;
    AppendSequence(sequences_.foreground[AnsiColour(attribute & 7)]);
    AppendSequence(sequences_.background[background]);
  } else if (attribute & 0x70) {
    AppendSequence(sequences_.reverse);
  }
  attribute_ = attribute;
}

void FrameWriter::PutGlyph(int row, int column, const Glyph& glyph) {
  if (glyph.width == 0) return;
  int last_column = column + glyph.width - 1;
  // On a terminal that scrolls once its last cell is written, that cell keeps what it shows.
  if (sequences_.last_cell_scrolls && row == rows_ - 1 && last_column >= columns_ - 1) return;
  if (kBufferSize - used_ < kLargestPiece) Flush();
  MoveCursor(row, column);
  SetAttribute(glyph.attribute);
  char text[4];
  Append(text, EncodeUtf8(glyph.code, text));
  // Past the right margin (the terminal waits to wrap, or wrapped) the
  // cursor is at no cell a glyph goes to: the next one moves first.
  cursor_column_ += glyph.width;
}

void FrameWriter::PutStatusRow(int row, const char* text, int columns) {
  if (sequences_.last_cell_scrolls && row == rows_ - 1) --columns;
  if (kBufferSize - used_ < kLargestPiece) Flush();
  MoveCursor(row, 0);
  if (attribute_ != kReverseText) {
    AppendSequence(sequences_.attributes_off);
    AppendSequence(sequences_.reverse);
    attribute_ = kReverseText;
  }
  // Characters, not bytes, count against the width.
  size_t length = 0;
  // A character is counted at its first byte, and the loop stops at the first byte of one too
  // many, so none is cut in half.
  for (int shown = 0; text[length]; ++length) {
    bool starts_character = (static_cast<unsigned char>(text[length]) & 0xC0) != 0x80;
    if (starts_character && shown++ == columns) break;
  }
  Append(text, length);
  // Attributes go off first, as some terminals would otherwise clear the rest of the row in
  // reverse.
  ResetAttributes();
  AppendSequence(sequences_.clear_to_line_end);
  // -1 matches no cell, so the next glyph sends a full move.
  cursor_row_ = cursor_column_ = -1;
}

size_t FrameWriter::HandBackBytes(char* out, size_t room) const {
  size_t length = sequences_.attributes_off ? CopyWithoutDelays(sequences_.attributes_off, out, room) : 0;
  const char* home = sequences_.cursor_address ? tiparm(sequences_.cursor_address, 0, 0) : nullptr;
  if (home) length += CopyWithoutDelays(home, out + length, room - length);
  return length;
}

bool FrameWriter::HandBack() {
  char bytes[kLargestPiece];
  Append(bytes, HandBackBytes(bytes, sizeof bytes));
  TerminalCleared();
  return Flush();
}

bool FrameWriter::Flush() {
  size_t sent = 0;
  while (sent < used_ && !lost_) {
    // A write may take only part of the bytes, so sent moves on by n. An interrupted call is
    // repeated; another failure sets lost_, and later flushes drop their bytes.
    ssize_t n = write(fd_, buffer_ + sent, used_ - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      lost_ = true;
    }
  }
  used_ = 0;
  return !lost_;
}

}  // namespace peliotre
