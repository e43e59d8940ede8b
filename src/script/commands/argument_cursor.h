#pragma once
// What every command family asks of the interpreter while it reads its
// argument: the check flag, the current command and the bytes at the
// ArgumentCursor.
#include <cstdint>

#include "core/system.h"
#include "script/parsing.h"

namespace peliotre {

inline bool Checking(const System& system) { return system.script.state.checking; }
inline CommandCode Current(const System& system) {
  return static_cast<CommandCode>(system.script.state.current_command);
}
inline uint8_t ByteAtCursor(const System& system) { return ArgumentByte(system, system.script.state.argument_cursor); }
inline uint8_t ByteAfterCursor(const System& system, unsigned n = 1) {
  return ArgumentByte(system, system.script.state.argument_cursor + n);
}
inline void MoveCursor(System& system, unsigned n) {
  system.script.state.argument_cursor = static_cast<uint16_t>(system.script.state.argument_cursor + n);
}
inline void StepCursor(System& system) { MoveCursor(system, 1); }

}  // namespace peliotre
