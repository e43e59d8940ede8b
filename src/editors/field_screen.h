/*
 * Declares free functions that take the whole System and deal in plain integers and bytes, so a
 * caller can draw with only the forward declaration below and no screen header.
 */
#pragma once
// The screen operations the line input field draws with.
#include <cstdint>

namespace peliotre {

struct System;

void FieldGetCursor(System& system, int* row, int* column);
void FieldSetCursor(System& system, int row, int column);
void FieldShowByte(System& system, uint8_t byte);
void FieldPutCharAdvance(System& system, uint8_t byte);
void FieldBlankCells(System& system, int row, int column, int count);
void FieldSetCellAttribute(System& system, int row, int column, uint8_t display_attribute);
uint8_t FieldDisplayAttribute(System& system, uint8_t logical_attribute);
void FieldBeep(System& system);

}  // namespace peliotre
