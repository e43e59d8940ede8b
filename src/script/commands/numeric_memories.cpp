// The numeric-memory commands: unsigned 16-bit arithmetic that saturates
// instead of wrapping, comparison, bit operations and shifts.
#include <cstdint>

#include "core/system.h"
#include "script/commands/argument_cursor.h"
#include "script/commands/handlers.h"
#include "script/interpreter.h"
#include "script/parsing.h"

namespace peliotre {

namespace {

constexpr uint32_t kMaxValue = 0xFFFF;

uint16_t* Numbers(System& system) { return system.script.memories.numbers; }
uint8_t CursorByte(const System& system) { return ArgumentByte(system, system.script.state.argument_cursor); }

// Sum and product arrive in 32 bits, so an overflow is still visible here: 65000 + 1000 = 66000
// becomes 65535.
uint16_t Saturate(uint32_t value) { return static_cast<uint16_t>(value > kMaxValue ? kMaxValue : value); }

// a and v of the forms a,b and a,#number.
struct Operands {
  uint8_t a = 0;
  uint16_t v = 0;
};

// A second memory is followed to its value at once, so v is a copy that a later write to a cannot
// change. Reporting the error is left to the caller.
bool ReadOperands(System& system, Operands* operands) {
  MemoryOperands read;
  if (ReadMemoryOperands(system, &read) != 0) return false;
  operands->a = read.first;
  operands->v = read.second_immediate ? read.immediate : Numbers(system)[read.second];
  return true;
}

// The arithmetic commands differ only in their operation.
using Arithmetic = uint16_t (*)(uint16_t a, uint16_t v);

// The operands are parsed before the Checking test so that a check finds bad ones; the write comes
// after it, so a check changes no memory.
void RunArithmetic(System& system, Arithmetic operation) {
  Operands operands;
  if (!ReadOperands(system, &operands)) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  uint16_t& a = Numbers(system)[operands.a];
  a = operation(a, operands.v);
  FinishCommand(system);
}

// The IFM conditions after the comma: one or more of E, A and B. false
// when there is no letter or another character.
bool ReadConditions(System& system, bool* equal, bool* above, bool* below) {
  if (CursorByte(system) != ',') return false;
  StepCursor(system);
  if (CursorByte(system) == 0) return false;
  // Letters may come in any order and repeat, since each only sets its flag: ",EA" asks for a >=
  // v. The caller must pass flags that start as false.
  for (uint8_t c = CursorByte(system); c != 0; StepCursor(system), c = CursorByte(system)) {
    switch (c) {
      case 'E': *equal = true; break;
      case 'A': *above = true; break;
      case 'B': *below = true; break;
      default: return false;
    }
  }
  return true;
}

// MEMAND, MEMOR, MEMXOR and MEMSFT: a looked up by its name on every
// execution, then v as a value operand.
bool ReadNamedThenValue(System& system, uint8_t* a, uint16_t* v) {
  // The name begins one character after the cursor, hence the step. ReadValueOperand below needs
  // none, as it reads after the character at the cursor, here the comma.
  StepCursor(system);
  uint8_t terminator = 0;
  if (ReadNamedNumericMemory(system, a, &terminator) != 0 || terminator != ',') return false;
  ValueOperand operand;
  if (ReadValueOperand(system, &operand) != 0) return false;
  *v = operand.value;
  return true;
}

using BitOperation = uint16_t (*)(uint16_t a, uint16_t v);

void RunBitOperation(System& system, BitOperation operation) {
  uint8_t a = 0;
  uint16_t v = 0;
  // The argument has to end after v. HandleMemsft needs a comma at this point instead, so
  // ReadNamedThenValue leaves this test to its callers.
  if (!ReadNamedThenValue(system, &a, &v) || CursorByte(system) != 0) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  Numbers(system)[a] = operation(Numbers(system)[a], v);
  FinishCommand(system);
}

}  // namespace

void HandleSetm(System& system) {
  RunArithmetic(system, [](uint16_t, uint16_t v) { return v; });
}

void HandleAddm(System& system) {
  RunArithmetic(system, [](uint16_t a, uint16_t v) { return Saturate(uint32_t{a} + v); });
}

void HandleSubm(System& system) {
  // Compared before subtracting, so that 7 minus 9 gives 0 and does not wrap to 65534.
  RunArithmetic(system, [](uint16_t a, uint16_t v) { return static_cast<uint16_t>(v > a ? 0 : a - v); });
}

void HandleMulm(System& system) {
  // Widened first because two uint16_t values would be multiplied as int, which 65535 * 65535
  // overflows; the product, 4294836225, fits uint32_t.
  RunArithmetic(system, [](uint16_t a, uint16_t v) { return Saturate(uint32_t{a} * v); });
}

void HandleDivm(System& system) {
  Operands operands;
  if (!ReadOperands(system, &operands)) return CommandError(system);
  // With q and r after v the quotient and remainder go there and a stays.
  bool split = CursorByte(system) == ',';
  uint8_t q = 0;
  uint8_t r = 0;
  if (split) {
    uint8_t terminator = 0;
    StepCursor(system);
    if (ReadNamedNumericMemory(system, &q, &terminator) != 0 || terminator != ',') return CommandError(system);
    StepCursor(system);
    if (ReadNamedNumericMemory(system, &r, &terminator) != 0) return CommandError(system);
  }
  if (Checking(system)) return FinishCommand(system);
  uint16_t* numbers = Numbers(system);
  // Both operands are copied before any write, so q or r may name the same memory as a or v. If q
  // and r are one memory, it keeps the remainder, which is written last.
  uint16_t a = numbers[operands.a];
  uint16_t v = operands.v;
  // Dividing by zero is no error: quotient and remainder both become 0.
  uint16_t quotient = static_cast<uint16_t>(v == 0 ? 0 : a / v);
  uint16_t remainder = static_cast<uint16_t>(v == 0 ? 0 : a % v);
  if (split) {
    numbers[q] = quotient;
    numbers[r] = remainder;
  } else {
    // Without q and r the quotient is rounded up: 7 by 2 is 3 remainder 1 and stores 4.
    numbers[operands.a] = remainder != 0 ? Saturate(uint32_t{quotient} + 1) : quotient;
  }
  FinishCommand(system);
}

void HandleIfm(System& system) {
  Operands operands;
  if (!ReadOperands(system, &operands)) return CommandError(system);
  bool equal = false;
  bool above = false;
  bool below = false;
  if (!ReadConditions(system, &equal, &above, &below)) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  uint16_t a = Numbers(system)[operands.a];
  uint16_t v = operands.v;
  bool holds = (equal && a == v) || (above && a > v) || (below && a < v);
  if (holds) return FinishCommand(system);
  SkipNext(system);
}

void HandleMemand(System& system) {
  RunBitOperation(system, [](uint16_t a, uint16_t v) { return static_cast<uint16_t>(a & v); });
}

void HandleMemor(System& system) {
  RunBitOperation(system, [](uint16_t a, uint16_t v) { return static_cast<uint16_t>(a | v); });
}

void HandleMemxor(System& system) {
  RunBitOperation(system, [](uint16_t a, uint16_t v) { return static_cast<uint16_t>(a ^ v); });
}

void HandleMemsft(System& system) {
  uint8_t a = 0;
  uint16_t v = 0;
  if (!ReadNamedThenValue(system, &a, &v) || CursorByte(system) != ',') return CommandError(system);
  StepCursor(system);
  uint8_t direction = CursorByte(system);
  // Whatever follows the direction letter is not read.
  if (direction != 'R' && direction != 'L') return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  uint16_t& value = Numbers(system)[a];
  // From 16 on every bit has left the memory. This must be settled before shifting, because v can
  // reach 65535 and shifting an int by its width or more is undefined.
  if (v >= 16) {
    value = 0;
  } else if (direction == 'R') {
    value = static_cast<uint16_t>(value >> v);
  } else {
    // The cast drops what moves past bit 15: 0x8001 shifted left by 1 gives 0x0002.
    value = static_cast<uint16_t>(value << v);
  }
  FinishCommand(system);
}

}  // namespace peliotre
