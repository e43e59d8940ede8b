/*
 * Writes each byte as two hex digits and one text cell, with hex.count giving the place of both on
 * the row.
 */
#include "screen/hex_rows.h"

#include "screen/escape_interpreter.h"
#include "screen/screen.h"
#include "screen/video.h"

namespace peliotre {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void StartFreshRow(Screen& screen) {
  const TextWindow& w = screen.state.window;
  // Cleared even when the cursor is already at the left edge and no line feed follows.
  screen.state.pending_wrap = 0;
  if (GetCursor(screen).column == w.left) return;
  LineFeed(screen);
  SetCursor(screen, GetCursor(screen).row, w.left);
}

}  // namespace

void SetHexRows(Screen& screen, bool on) {
  EndSequence(screen);
  // Turning the view on moves nothing yet; HexRowByte starts the row when the first byte arrives.
  if (screen.hex.on) StartFreshRow(screen);
  screen.hex.on = on;
  screen.hex.count = 0;
}

void HexRowByte(Screen& screen, uint8_t byte) {
  HexRows& hex = screen.hex;
  const int left = screen.state.window.left;
  if (hex.count == kHexPerRow || (hex.count == 0 && GetCursor(screen).column != left)) {
    StartFreshRow(screen);
    hex.count = 0;
  }
  const int row = GetCursor(screen).row;
  // Each pair takes three cells with its gap: the sixteenth starts at 45, clear of the text at 50.
  SetCursor(screen, row, left + hex.count * 3);
  PutCharAdvance(screen, static_cast<uint8_t>(kHexDigits[byte >> 4]));
  PutCharAdvance(screen, static_cast<uint8_t>(kHexDigits[byte & 15]));
  SetCursor(screen, row, left + kHexTextColumn + hex.count);
  PutCharAdvance(screen, byte >= 0x20 && byte < 0x7F ? byte : static_cast<uint8_t>('.'));
  ++hex.count;
  // The cursor waits after the last pair, where the next one goes.
  SetCursor(screen, row, left + hex.count * 3);
}

}  // namespace peliotre
