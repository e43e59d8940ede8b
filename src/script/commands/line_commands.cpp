// The line commands: sending, waiting for and testing received text, taking
// it into string memories, line settings, line cut and break, and the
// terminal options. A command ending in B does the same on port 2.
#include "common/text_ops.h"
#include "core/system.h"
#include "script/commands/argument_cursor.h"
#include "script/commands/handlers.h"
#include "script/interpreter.h"
#include "script/parsing.h"
#include "serial/line_settings_text.h"
#include "serial/uart.h"

namespace peliotre {

namespace {

constexpr uint8_t kMaxWaitSeconds = 255;
constexpr uint16_t kMaxQuietTime = 999;

uint8_t CurrentCommand(const System& system) { return system.script.state.current_command; }

// The current command's attributes: the port it works on, how its pattern
// matches.
const CommandEntry& CurrentEntry(const System& system) { return CommandOf(CurrentCommand(system)); }
int CommandPort(const System& system) { return CurrentEntry(system).port; }
ReceiveText& CommandText(System& system) { return system.script.receive[CommandPort(system)]; }

// A memory named at the cursor, looked up on every execution: its index in
// *memory, the name's terminator (comma or end) in *terminator.
bool NamedMemory(System& system, CommandCode kind, uint8_t* memory, uint8_t* terminator) {
  if (ReadName(system, terminator) != 0) return false;
  Declaration found;
  if (LookupDeclaration(system, kind, &found) != 0) return false;
  unsigned limit = kind == command::MEM ? kNumericMemoryCount : kStringMemoryCount;
  uint8_t number = ArgumentByte(system, found.number_position);
  if (number < 1 || number > limit) return false;
  *memory = static_cast<uint8_t>(number - 1);
  return true;
}

// The rest of the argument from the cursor, as written, into the TokenBuffer.
void CopyArgumentRest(System& system) {
  uint8_t* token = system.script.buffers.token;
  unsigned i = 0;
  for (; i < kStringSize; ++i) {
    token[i] = ByteAfterCursor(system, i);
    if (token[i] == 0) return;
  }
  token[i] = 0;
}

uint8_t* StringMemory(System& system, uint8_t memory) { return system.script.memories.strings[memory]; }

bool PatternFound(System& system, unsigned start = 0) {
  const ReceiveText& text = CommandText(system);
  if (ReceivedEmpty(text)) return false;
  return MatchPattern(system.script.buffers.token, ReceivedText(text), start, CurrentEntry(system).match);
}

// The wait's search of this turn: from where text appended since the last
// one could complete a match, so that a line streaming into a full buffer
// costs a few comparisons per character, not a scan of 1,023.
bool WaitPatternFound(System& system) {
  const ReceiveText& text = CommandText(system);
  SearchMark& mark = system.script.wait_search;
  const uint8_t* pattern = system.script.buffers.token;
  unsigned length = 0;
  while (length < kStringSize && pattern[length] != 0) ++length;
  unsigned start = SearchStart(text, mark, length);
  MarkSearched(text, mark);
  return PatternFound(system, start);
}

// The pattern of WAITW and WWAITW after their time-out, into the TokenBuffer:
// $name or the rest of the argument taken literally. An argument that ends
// after the time-out gives the empty pattern.
bool ReadWaitPattern(System& system) {
  uint8_t* token = system.script.buffers.token;
  if (ByteAfterCursor(system, 0) == 0) {
    token[0] = 0;
    return true;
  }
  StepCursor(system);  // the separator
  if (ByteAfterCursor(system, 0) == '$') {
    uint8_t memory = 0;
    if (ReadStringRef(system, &memory) != 0) return false;
    CopyString(StringMemory(system, memory), token);
    return true;
  }
  CopyArgumentRest(system);
  return true;
}

// The first argument character as one of two letters: 0 for the first, 1
// for the second, -1 for anything else.
int OneOfTwo(const System& system, uint8_t first, uint8_t second) {
  uint8_t c = ByteAfterCursor(system, 1);
  if (c == first) return 0;
  if (c == second) return 1;
  return -1;
}

// The script's time-out in seconds. The counter looks at the clock only
// while a wait runs, so it first takes the seconds value of now: a time-out
// of n seconds then ends after n - 1 to n seconds, never sooner.
void StartWaitCounter(System& system, uint8_t seconds) {
  SecondCounter& counter = system.script.wait_counter;
  counter.last_seconds = system.platform.clock.TimeOfDay().second;
  StartSecondCounter(counter, seconds);
}

}  // namespace

void HandleSend(System& system) {
  if (ParseSendString(system) != 0) return CommandError(system);
  if (!Checking(system)) SendBytes(system);
  FinishCommand(system);
}

void HandleSendwm(System& system) {
  StepCursor(system);
  uint8_t memory = 0;
  uint8_t terminator = 0;
  if (!NamedMemory(system, command::WMEM, &memory, &terminator)) return CommandError(system);
  if (!Checking(system)) {
    CopyString(StringMemory(system, memory), system.script.buffers.send);
    SendBytes(system);
  }
  FinishCommand(system);
}

void HandleSendm(System& system) {
  StepCursor(system);
  uint8_t memory = 0;
  uint8_t terminator = 0;
  if (!NamedMemory(system, command::MEM, &memory, &terminator)) return CommandError(system);
  uint8_t option = terminator == ',' ? ByteAfterCursor(system, 1) : 0;
  if (Checking(system)) return FinishCommand(system);
  int port = CommandPort(system);
  uint16_t value = system.script.memories.numbers[memory];
  uint8_t high = static_cast<uint8_t>(value >> 8);
  uint8_t low = static_cast<uint8_t>(value & 0xFF);
  if (option == 'A') {
    SendByte(system, port, high);
    SendByte(system, port, low);
  } else {
    SendByte(system, port, option == 'H' ? high : low);
  }
  FinishCommand(system);
}

// Phase 1 waits for the event; phase 2 (",C") also restarts the time-out
// while text keeps arriving.
void HandleWait(System& system) {
  ScriptState& state = system.script.state;
  SecondCounter& counter = system.script.wait_counter;
  ReceiveText& text = CommandText(system);
  if (state.command_phase == 0) {
    state.command_phase = 1;
    StepCursor(system);
    if (ParseNumber(system, NumberMode::kNormal) != 0) return CommandError(system);
    uint16_t seconds = system.script.buffers.number_value;
    if (seconds > kMaxWaitSeconds) return CommandError(system);
    if (system.script.buffers.number_terminator == ',' && ByteAfterCursor(system, 1) == 'C') state.command_phase = 2;
    if (Checking(system)) return FinishCommand(system);
    text.reception_event = false;
    StartWaitCounter(system, static_cast<uint8_t>(seconds));
  }
  if (state.command_phase == 2 && text.activity) {
    StartWaitCounter(system, counter.limit);
    return;
  }
  if (PollSecondCounter(counter, system.platform.clock).expired) return SkipNext(system);
  if (text.reception_event) {
    text.reception_event = false;
    FinishCommand(system);
  }
}

void HandleWaitw(System& system) {
  ScriptState& state = system.script.state;
  SecondCounter& counter = system.script.wait_counter;
  if (state.command_phase == 0) {
    if (!Checking(system)) CommandText(system).reception_event = false;
    ValueOperand timeout;
    if (ReadValueOperand(system, &timeout) != 0 || timeout.value > kMaxWaitSeconds) return CommandError(system);
    if (!ReadWaitPattern(system)) return CommandError(system);
    if (Checking(system) || system.script.buffers.token[0] == 0) return SkipNext(system);
    state.command_phase = 1;
    StartWaitCounter(system, static_cast<uint8_t>(timeout.value));
    system.script.wait_search.valid = false;
  }
  if (PollSecondCounter(counter, system.platform.clock).expired) return SkipNext(system);
  if (WaitPatternFound(system)) FinishCommand(system);
}

void HandleIfw(System& system) {
  uint8_t* token = system.script.buffers.token;
  if (ByteAfterCursor(system, 1) == '$') {
    StepCursor(system);
    uint8_t memory = 0;
    if (ReadStringRef(system, &memory) != 0) return CommandError(system);
    if (Checking(system)) return FinishCommand(system);
    CopyString(StringMemory(system, memory), token);
  } else {
    if (ParseSendString(system) != 0) return CommandError(system);
    if (Checking(system)) return FinishCommand(system);
    CopyString(system.script.buffers.send, token);
  }
  if (token[0] == 0 || !PatternFound(system)) return SkipNext(system);
  FinishCommand(system);
}

void HandleIfinrs(System& system) {
  if (Checking(system)) return FinishCommand(system);
  if (CommandText(system).reception_event) return FinishCommand(system);
  SkipNext(system);
}

void HandleInrst(System& system) {
  if (!Checking(system)) ClearReceived(CommandText(system));
  FinishCommand(system);
}

void HandleSetinwm(System& system) {
  StepCursor(system);
  uint8_t memory = 0;
  uint8_t terminator = 0;
  if (!NamedMemory(system, command::WMEM, &memory, &terminator) || terminator != ',') return CommandError(system);
  uint8_t quarter = ByteAfterCursor(system, 1);
  if (quarter < 'A' || quarter > 'D') return CommandError(system);
  bool clear = ByteAfterCursor(system, 2) == 'R';
  if (Checking(system)) return FinishCommand(system);
  ReceiveText& text = CommandText(system);
  unsigned from = (quarter - 'A') * kStringSize;
  // A quarter is taken only when the text reaches into it.
  if (text.count > from) CopyToTerminator(ReceivedText(text) + from, StringMemory(system, memory), 0, kStringSize);
  if (clear) ClearReceived(text);
  FinishCommand(system);
}

// The first line of port 1's text, up to its CR, moved into the memory; a
// line of 256 characters without CR fills the memory without a 0 byte.
void HandleSetincr(System& system) {
  StepCursor(system);
  uint8_t memory = 0;
  uint8_t terminator = 0;
  if (!NamedMemory(system, command::WMEM, &memory, &terminator) || terminator != 0) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  ReceiveText& text = system.script.receive[0];
  uint8_t* target = StringMemory(system, memory);
  if (ReceivedEmpty(text)) {
    target[0] = 0;
    return FinishCommand(system);
  }
  const uint8_t* source = ReceivedText(text);
  unsigned taken = 0;
  while (taken < kStringSize) {
    uint8_t c = source[taken];
    if (c == 0) {
      target[taken] = 0;
      ClearReceived(text);
      return FinishCommand(system);
    }
    ++taken;
    if (c == '\r') {
      target[taken - 1] = 0;
      break;
    }
    target[taken - 1] = c;
  }
  if (text.count > taken) {
    DropReceivedFront(text, taken);
  } else {
    ClearReceived(text);
  }
  FinishCommand(system);
}

void HandleRsset(System& system) {
  const char* settings = nullptr;
  if (ByteAfterCursor(system, 1) == '$') {
    StepCursor(system);
    uint8_t memory = 0;
    if (ReadStringRef(system, &memory) != 0) return CommandError(system);
    // What the memory will hold is known only when the line runs.
    if (Checking(system)) return FinishCommand(system);
    uint8_t* copy = system.script.buffers.compare;
    CopyString(StringMemory(system, memory), copy);
    settings = reinterpret_cast<const char*>(copy);
  } else {
    settings = reinterpret_cast<const char*>(system.script.program.text + system.script.state.argument_cursor + 1);
  }
  SettingsTextMode mode = Checking(system) ? SettingsTextMode::kCheck : SettingsTextMode::kApplyToPort;
  if (ParseSettingsText(system, settings, mode, static_cast<uint8_t>(CommandPort(system))) != 0) {
    return CommandError(system);
  }
  FinishCommand(system);
}

void HandleRssti(System& system) {
  StepCursor(system);
  if (ParseNumber(system, NumberMode::kNormal) != 0) return CommandError(system);
  uint16_t quiet_time = system.script.buffers.number_value;
  if (quiet_time > kMaxQuietTime) return CommandError(system);
  if (!Checking(system)) CommandText(system).quiet_time = quiet_time;
  FinishCommand(system);
}

void HandleDiscnt(System& system) {
  if (!Checking(system)) {
    int port = CommandPort(system);
    LoadWorkingSettings(system, static_cast<uint8_t>(port));
    LineCut(system, port);
  }
  FinishCommand(system);
}

void HandleSendbrk(System& system) {
  int port = OneOfTwo(system, 'A', 'B');
  if (port < 0) return CommandError(system);
  if (!Checking(system)) SendBreak(system, port);
  FinishCommand(system);
}

void HandleComchg(System& system) {
  int port = OneOfTwo(system, 'A', 'B');
  if (port < 0) return CommandError(system);
  if (!Checking(system)) system.options.current_port = static_cast<uint8_t>(port);
  FinishCommand(system);
}

void HandleRepeat(System& system) {
  int off = OneOfTwo(system, '1', '0');
  if (off < 0) return CommandError(system);
  if (!Checking(system)) system.options.repeat_on = off == 0;
  FinishCommand(system);
}

void HandleTerminalOption(System& system) {
  if (!Checking(system)) {
    Options& options = system.options;
    switch (CurrentCommand(system)) {
      case command::INRSOFF: options.receive_display_off = true; break;
      case command::INRSON: options.receive_display_off = false; break;
      case command::KEYRSOFF: options.key_send = false; break;
      case command::KEYRSON: options.key_send = true; break;
      case command::ADDLFON: options.lf_add = true; break;
      case command::ADDLFOFF: options.lf_add = false; break;
      case command::LECBKON: options.local_echo = true; break;
      case command::LECBKOFF: options.local_echo = false; break;
      default: break;
    }
  }
  FinishCommand(system);
}

void HandleNoEffect(System& system) { FinishCommand(system); }

}  // namespace peliotre
