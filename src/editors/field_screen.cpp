/*
 * Thin adapters that turn the line input field's drawing requests into calls on system.screen,
 * dropping or trimming the cell fills that would run past column 79.
 */
#include "editors/field_screen.h"

#include "core/system.h"
#include "screen/display.h"
#include "screen/video.h"

namespace peliotre {

void FieldGetCursor(System& system, int* row, int* column) {
  CursorPosition cursor = GetCursor(system.screen);
  *row = cursor.row;
  *column = cursor.column;
}

void FieldSetCursor(System& system, int row, int column) { SetCursor(system.screen, row, column); }

void FieldShowByte(System& system, uint8_t byte) { DisplayByte(system.screen, byte); }

void FieldPutCharAdvance(System& system, uint8_t byte) { PutCharAdvance(system.screen, byte); }

void FieldBlankCells(System& system, int row, int column, int count) {
  if (count <= 0) return;
  int right = column + count - 1;
  // Count 20 from column 70 would end at 89 and is trimmed to 70..79; from column 80 the next test
  // drops the fill, since column then exceeds right.
  if (right > 79) right = 79;
  if (column > right) return;
  FillRect(system.screen, row, row, column, right, 0, ' ');
}

void FieldSetCellAttribute(System& system, int row, int column, uint8_t display_attribute) {
  if (column > 79) return;
  FillRect(system.screen, row, row, column, column, kFillAttribute, display_attribute);
}

uint8_t FieldDisplayAttribute(System& system, uint8_t logical_attribute) {
  return ToDisplayAttribute(system.screen, logical_attribute);
}

void FieldBeep(System& system) { Beep(system.screen); }

}  // namespace peliotre
