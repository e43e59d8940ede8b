#include "editors/field_screen.h"

#include "core/system.h"
#include "screen/display.h"

namespace peliotre {

void FieldGetCursor(System& system, int* row, int* column) {
  *row = system.screen.cells.cursor_row();
  *column = system.screen.cells.cursor_column();
}

void FieldSetCursor(System& system, int row, int column) { system.screen.cells.SetCursor(row, column); }

void FieldShowByte(System& system, uint8_t byte) { DisplayByte(system.screen, byte); }

void FieldPutCharAdvance(System& system, uint8_t byte) {
  CellStore& cells = system.screen.cells;
  int row = cells.cursor_row(), column = cells.cursor_column();
  Cell cell = cells.Read(row, column);
  cell.character = byte;
  cells.Write(row, column, cell);
  cells.SetCursor(row, column + 1);
}

void FieldBlankCells(System& system, int row, int column, int count) {
  CellStore& cells = system.screen.cells;
  for (int i = 0; i < count; ++i) {
    Cell cell = cells.Read(row, column + i);
    cell.character = ' ';
    cells.Write(row, column + i, cell);
  }
}

void FieldSetCellAttribute(System& system, int row, int column, uint8_t display_attribute) {
  CellStore& cells = system.screen.cells;
  Cell cell = cells.Read(row, column);
  cell.attribute = display_attribute;
  cells.Write(row, column, cell);
}

uint8_t FieldDisplayAttribute(System&, uint8_t logical) {
  uint8_t colour = static_cast<uint8_t>(((logical >> 6) & 1) << 2 | ((logical >> 7) & 1) << 1 | ((logical >> 5) & 1));
  if (logical & 0x04) return static_cast<uint8_t>(colour << 4);
  return static_cast<uint8_t>(colour | 0x08);
}

void FieldBeep(System& system) {
  if (!system.options.beep_off) system.platform.speaker.Beep();
}

}  // namespace peliotre
