// The control-flow commands: jumps, subroutines, END and RUN, switches and
// the script interrupts.
#include "common/text_ops.h"
#include "core/system.h"
#include "script/commands/argument_cursor.h"
#include "script/commands/handlers.h"
#include "script/interpreter.h"
#include "script/loader.h"
#include "script/parsing.h"

namespace peliotre {

namespace {

// Ninety-six switches take twelve bytes of eight bits each, which is why SWINI accepts the letters
// A to L.
constexpr unsigned kSwitchCount = 96;
constexpr unsigned kMaxRunNameLength = 30;

// Counts from the cursor as it stands on entry, so a handler must call this before it moves the
// cursor.
unsigned ArgumentStart(const System& system) { return system.script.state.argument_cursor + 1u; }



int InterruptKindOf(uint8_t letter) {
  switch (letter) {
    case 'A': return kInterruptA;
    case 'B': return kInterruptB;
    case 'K': return kInterruptK;
    default: return -1;
  }
}

// Switch number nn from two digits at the position; -1 when they are not
// two digits or name a switch above 95.
int SwitchNumberAt(const System& system, unsigned position) {
  uint8_t tens = ArgumentByte(system, position);
  uint8_t units = ArgumentByte(system, position + 1);
  if (!IsDecimalDigit(tens) || !IsDecimalDigit(units)) return -1;
  // "07" gives 7 and "95" gives 95, while "96" is refused because it would index past the twelve
  // groups.
  int number = (tens - '0') * 10 + (units - '0');
  return number < static_cast<int>(kSwitchCount) ? number : -1;
}

// The lowest number of a group is its top bit: switch 10 is in group 1 with mask 0x80 >> 2 = 0x20.
uint8_t SwitchMask(unsigned number) { return static_cast<uint8_t>(0x80 >> (number % 8)); }

// A JumpReference's target, range-checked against the program.
bool JumpTarget(const System& system, unsigned argument, unsigned* target) {
  return JumpReferenceTarget(system.script.program, argument, system.script.state.program_counter, target);
}

void WriteJumpReference(System& system, unsigned argument, unsigned target) {
  unsigned current = system.script.state.program_counter;
  uint8_t direction = target > current ? 1 : 2;
  unsigned distance = target > current ? target - current : current - target;
  uint8_t* text = system.script.program.text;
  // Without room for all three bytes the name stays whole, and the next run looks it up again.
  if (argument + 2 >= kProgramTextSize) return;
  text[argument] = direction;
  text[argument + 1] = static_cast<uint8_t>(distance & 0xFF);
  text[argument + 2] = static_cast<uint8_t>(distance >> 8);
}

// The label named by the TokenBuffer; false with the name shown when absent.
bool FindLabel(System& system, unsigned* line) {
  Declaration found;
  // The token must already hold the name; the line is written only on success.
  if (LookupDeclaration(system, command::LABEL, &found) != 0) return false;
  *line = found.line;
  return true;
}

// A numeric memory named at the cursor, looked up on every execution.
bool NamedNumericMemory(System& system, uint16_t* value) {
  uint8_t terminator = 0;
  if (ReadName(system, &terminator) != 0) return false;
  Declaration found;
  if (LookupDeclaration(system, command::MEM, &found) != 0) return false;
  uint8_t number = ArgumentByte(system, found.number_position);
  // The stored number counts from 1, so 0 has to be refused before it is used as number - 1.
  if (number < 1 || number > kNumericMemoryCount) return false;
  *value = system.script.memories.numbers[number - 1];
  return true;
}

}  // namespace

// A label has no effect when the program runs onto it; it only marks a line for the jumps.
void HandleLabel(System& system) { FinishCommand(system); }

void HandleGoto(System& system) {
  unsigned argument = ArgumentStart(system);
  uint8_t first = ArgumentByte(system, argument);
  unsigned target = 0;
  // At run time a first byte of 1 or 2 is a reference written earlier, and the jump needs no
  // lookup. In the check pass the argument must still be a name, so a resolved mark there is an
  // error.
  if (Checking(system) ? IsResolvedMark(first) : first == 1 || first == 2) {
    if (Checking(system) || !JumpTarget(system, argument, &target)) return CommandError(system);
    return JumpToLine(system, target);
  }
  // The whole argument is the label name; two characters are enough.
  uint8_t* token = system.script.buffers.token;
  unsigned length = 0;
  while (length < kStringSize && ArgumentByte(system, argument + length) != 0) {
    token[length] = ArgumentByte(system, argument + length);
    ++length;
  }
  token[length] = 0;
  // The reference takes three bytes, which a two-character name and its 0 byte just provide; with
  // one character it would run past the argument. A length of kStringSize means that the end of
  // the name was not reached.
  if (length < 2 || length == kStringSize) return CommandError(system);
  if (!FindLabel(system, &target)) return CommandError(system);
  // The check pass already resolves a GOTO, unlike a GOSUB.
  WriteJumpReference(system, argument, target);
  if (Checking(system)) return FinishCommand(system);
  JumpToLine(system, target);
}

void HandleGosub(System& system) {
  ScriptState& state = system.script.state;
  unsigned argument = ArgumentStart(system);
  uint8_t first = ArgumentByte(system, argument);
  unsigned target = 0;
  if (Checking(system) ? IsResolvedMark(first) : first == 1 || first == 2) {
    if (Checking(system) || !JumpTarget(system, argument, &target)) return CommandError(system);
  } else {
    state.argument_cursor = static_cast<uint16_t>(argument);
    uint8_t terminator = 0;
    if (ReadName(system, &terminator) != 0) return CommandError(system);
    if (!FindLabel(system, &target)) return CommandError(system);
    // The check pass only checks the label; the first run resolves it.
    if (Checking(system)) return FinishCommand(system);
    WriteJumpReference(system, argument, target);
  }
  GosubStack& stack = system.script.gosub;
  // Tested before the push, so nesting too deep is an error and the stack stays as it was.
  if (stack.depth >= kGosubDepth) return CommandError(system);
  stack.lines[stack.depth++] = static_cast<uint16_t>(state.program_counter + 1);
  JumpToLine(system, target);
}

void HandleReturn(System& system) {
  // The check pass makes no calls, so the stack must not be tested or popped there.
  if (Checking(system)) return FinishCommand(system);
  GosubStack& stack = system.script.gosub;
  if (stack.depth == 0) return CommandError(system);
  unsigned target = stack.lines[stack.depth - 1];
  --stack.depth;
  JumpToLine(system, target);
}

void HandleEnd(System& system) {
  unsigned argument = ArgumentStart(system);
  uint8_t digit = ArgumentByte(system, argument);
  // The argument is exactly one digit, 0 or 1, which decides whether the end message is shown.
  if ((digit != '0' && digit != '1') || ArgumentByte(system, argument + 1) != 0) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  ScriptState& state = system.script.state;
  state.show_end_message = digit == '1';
  system.script.loader.keep_data = false;
  state.error_flag = 0;
  // The stop is only requested here; the command itself still finishes normally below.
  state.stop_request = true;
  FinishCommand(system);
}

void HandleMjmp(System& system) {
  ScriptState& state = system.script.state;
  state.argument_cursor = static_cast<uint16_t>(ArgumentStart(system));
  uint16_t value = 0;
  // Looked up in the check pass too, so an undeclared name is reported there, though the value
  // matters only at run time.
  if (!NamedNumericMemory(system, &value)) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  unsigned count = system.script.program.command_count;
  unsigned current = state.program_counter;
  unsigned distance = value == 0 ? 1 : value;
  // A target at or past the end is the last line.
  if (current + distance >= count) distance = count > current ? count - 1 - current : 0;
  JumpBy(system, 1, static_cast<uint16_t>(distance));
}

void HandleSwitch(System& system) {
  ScriptState& state = system.script.state;
  unsigned argument = ArgumentStart(system);
  int number = SwitchNumberAt(system, argument);
  if (number < 0 || ArgumentByte(system, argument + 2) != ',') return CommandError(system);
  uint16_t value = 0;
  // After the comma, '#' introduces a number written in the program; anything else is the name of
  // a numeric memory.
  if (ArgumentByte(system, argument + 3) == '#') {
    state.argument_cursor = static_cast<uint16_t>(argument + 4);
    if (ParseNumber(system, NumberMode::kNormal) != 0) return CommandError(system);
    value = system.script.buffers.number_value;
  } else {
    state.argument_cursor = static_cast<uint16_t>(argument + 3);
    if (!NamedNumericMemory(system, &value)) return CommandError(system);
  }
  if (Checking(system)) return FinishCommand(system);
  uint8_t& group = system.script.memories.switches[number / 8];
  // Any nonzero value turns the switch on. Only its own bit changes, so the other seven switches
  // of the group keep their state.
  if (value != 0) {
    group = static_cast<uint8_t>(group | SwitchMask(static_cast<unsigned>(number)));
  } else {
    group = static_cast<uint8_t>(group & ~SwitchMask(static_cast<unsigned>(number)));
  }
  FinishCommand(system);
}

void HandleSwgoto(System& system) {
  unsigned argument = ArgumentStart(system);
  int number = SwitchNumberAt(system, argument);
  if (number < 0 || ArgumentByte(system, argument + 2) != 0) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  bool on = system.script.memories.switches[number / 8] & SwitchMask(static_cast<unsigned>(number));
  // When the switch is on the next line runs; when it is off that line is skipped, so the line to
  // be made conditional must follow directly.
  if (on) return FinishCommand(system);
  SkipNext(system);
}

void HandleSwini(System& system) {
  unsigned argument = ArgumentStart(system);
  uint8_t letter = ArgumentByte(system, argument);
  // A letter clears one group of eight, B for example the switches 8 to 15, and Z clears all
  // twelve groups.
  bool valid = (letter >= 'A' && letter <= 'L') || letter == 'Z';
  if (!valid || ArgumentByte(system, argument + 1) != 0) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  uint8_t* switches = system.script.memories.switches;
  if (letter == 'Z') {
    for (unsigned group = 0; group < kSwitchCount / 8; ++group) switches[group] = 0;
  } else {
    switches[letter - 'A'] = 0;
  }
  FinishCommand(system);
}

void HandleIntset(System& system) {
  ScriptState& state = system.script.state;
  state.argument_cursor = static_cast<uint16_t>(ArgumentStart(system));
  uint8_t terminator = 0;
  if (ReadName(system, &terminator) != 0 || terminator != ',') return CommandError(system);
  // The cursor is on the comma that ended the label name, so the interrupt letter is one byte
  // further.
  int kind = InterruptKindOf(ArgumentByte(system, state.argument_cursor + 1u));
  if (kind < 0) return CommandError(system);
  unsigned line = 0;
  // Uses the label name that ReadName left in the token, so nothing may overwrite the token in
  // between.
  if (!FindLabel(system, &line)) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  InterruptTable& table = system.script.interrupts;
  // An enabled kind keeps its first handler.
  if (!table.enabled[kind]) {
    // To give an enabled kind another handler, the program must first disable it with INTEND.
    table.enabled[kind] = true;
    table.handler_line[kind] = static_cast<uint16_t>(line);
  }
  FinishCommand(system);
}

void HandleIntend(System& system) {
  int kind = InterruptKindOf(ArgumentByte(system, ArgumentStart(system)));
  if (kind < 0) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  InterruptTable& table = system.script.interrupts;
  // Disabling comes first and also applies when the kind is not in service; the return entry
  // matters only while its handler runs.
  table.enabled[kind] = false;
  if (table.in_service[kind]) {
    // The program goes on after the INTEND: the kind's return entry goes.
    unsigned entry = 0;
    while (entry < table.depth && table.return_kind[entry] != kind) ++entry;
    if (entry == table.depth) return CommandError(system);
    // The entry may lie below those of other interrupts, so the later ones move down and keep
    // their order for INTRET. With A, B and K stacked, INTEND for B leaves A and K.
    for (unsigned k = entry; k + 1 < table.depth; ++k) {
      table.return_line[k] = table.return_line[k + 1];
      table.return_kind[k] = table.return_kind[k + 1];
    }
    --table.depth;
    MarkInService(system, static_cast<unsigned>(kind), false);
  }
  FinishCommand(system);
}

void HandleIntret(System& system) {
  InterruptTable& table = system.script.interrupts;
  // With no interrupt to return from, INTRET does nothing and the program goes on with the next
  // line.
  if (Checking(system) || table.depth == 0) return FinishCommand(system);
  --table.depth;
  // The depth is already lowered, so it now indexes the entry just removed, the most recent
  // interrupt.
  unsigned kind = table.return_kind[table.depth];
  unsigned line = table.return_line[table.depth];
  // The kind is range-checked before it is used to clear the in-service mark; the return jump
  // happens either way.
  if (kind < kInterruptKinds) MarkInService(system, kind, false);
  JumpToLine(system, line);
}

void HandleRun(System& system) {
  ScriptState& state = system.script.state;
  unsigned argument = ArgumentStart(system);
  const uint8_t* name = system.script.program.text + (argument < kProgramTextSize ? argument : kProgramTextSize);
  // A '$' means that the program name is held in a string memory; otherwise the argument itself is
  // the name.
  if (ArgumentByte(system, argument) == '$') {
    state.argument_cursor = static_cast<uint16_t>(argument);
    uint8_t memory = 0;
    if (ReadStringRef(system, &memory) != 0) return CommandError(system);
    // The memory's content is known only when the line runs.
    if (Checking(system)) return FinishCommand(system);
    name = system.script.memories.strings[memory];
  }
  unsigned length = 0;
  // The scan goes one byte past the limit, so a name of 31 characters or more is told apart from
  // one of exactly 30. Control characters are refused on the way.
  while (length <= kMaxRunNameLength && name[length] != 0) {
    if (name[length] < 0x20) return CommandError(system);
    ++length;
  }
  if (length == 0 || length > kMaxRunNameLength) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  // RUN starts nothing itself: it hands over the name and asks for both a stop and a new run, with
  // the end message suppressed.
  TakeProgramName(system, name, length);
  state.run_request = true;
  state.stop_request = true;
  state.show_end_message = false;
  FinishCommand(system);
}

}  // namespace peliotre
