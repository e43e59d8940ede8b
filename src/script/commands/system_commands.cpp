// The system commands: the command interpreter, the PC services and I/O
// ports as PELIOTRE emulates them, send-and-reply, the access code, the
// restart and the text upload.
#include <cstring>

#include "common/timers.h"
#include "core/system.h"
#include "dos/dos_shell.h"
#include "screen/snapshot.h"
#include "script/commands/argument_cursor.h"
#include "script/commands/handlers.h"
#include "script/interpreter.h"
#include "script/parsing.h"
#include "serial/text_upload.h"
#include "serial/uart.h"

namespace peliotre {
namespace {

// These limits count characters without the terminating zero, so the buffers sized from them are
// declared one byte larger.
constexpr unsigned kExeCommandLimit = 44;
constexpr unsigned kAccessCodeLimit = 7;
constexpr unsigned kUploadNameLimit = 57;
// The three values time CollectReply. With no byte at all the collection ends after one window of
// 50 hundredths; once a byte has come, up to three further windows follow, which makes 200
// hundredths in all.
constexpr uint8_t kReplyHundredths = 50;
constexpr uint8_t kReplyRetries = 3;
constexpr uint8_t kReplyFoundPause = 8;

// A handler is entered with the cursor on the character before its argument, hence the step of
// one. The cursor itself does not move; MoveTo does that.
unsigned ArgumentStart(const System& system) { return system.script.state.argument_cursor + 1u; }
uint8_t At(const System& system) { return ArgumentByte(system, system.script.state.argument_cursor); }
void MoveTo(System& system, unsigned position) { system.script.state.argument_cursor = static_cast<uint16_t>(position); }

// Copies the argument text from the position up to the first comma or its
// end, at most limit bytes; false when it is longer. *end is where it stopped.
bool CopyUpToComma(const System& system, unsigned position, char* target, unsigned limit, unsigned* end) {
  // The end of the text is tested before the limit, so a text of exactly limit characters still
  // passes and target needs limit + 1 bytes. On false, *end is not set and target gets no
  // terminator, so a caller must give up at once.
  unsigned length = 0;
  while (true) {
    uint8_t c = ArgumentByte(system, position + length);
    if (c == 0 || c == ',') break;
    if (length == limit) return false;
    target[length++] = static_cast<char>(c);
  }
  target[length] = 0;
  *end = position + length;
  return true;
}

// The index comes from ReadStringRef. The result points into the script's own memory, so a write
// through it changes the script's variable at once.
uint8_t* StringMemory(System& system, uint8_t index) { return system.script.memories.strings[index]; }

// --- EXE ---------------------------------------------------------------

int RunModeOf(uint8_t letter) {
  // The case of the letter decides about the ports: capitals keep them, small letters release
  // them, and W or w adds the wait for a key. Anything else, the zero at the end of the argument
  // included, gives -1.
  switch (letter) {
    case 'R': return run_mode::kKeepPorts;
    case 'r': return run_mode::kReleasePorts;
    case 'W': return run_mode::kKeyWait;
    case 'w': return run_mode::kReleasePortsKeyWait;
    default: return -1;
  }
}

}  // namespace

// The command line comes either from a string memory or from the literal text before the comma,
// and one run mode letter follows. The syntax is tested in full before Checking is asked, so the
// check pass and the real run refuse the same lines.
void HandleExe(System& system) {
  char command_line[kExeCommandLimit + 1] = {};
  unsigned start = ArgumentStart(system);
  bool from_memory = ArgumentByte(system, start) == '$';
  bool runnable = true;
  if (from_memory) {
    MoveTo(system, start);
    uint8_t memory = 0;
    if (ReadStringRef(system, &memory) != 0) return CommandError(system);
    if (At(system) != ',') return FinishCommand(system);  // nothing to run
    const uint8_t* text = StringMemory(system, memory);
    size_t length = strnlen(reinterpret_cast<const char*>(text), kStringSize);
    // What a memory holds is known only at run time, so a text that is too long is no command
    // error: the command just ends without running anything. A literal of 45 characters, by
    // contrast, is refused by CopyUpToComma.
    runnable = length <= kExeCommandLimit;
    if (runnable) std::memcpy(command_line, text, length);
  } else {
    unsigned end = 0;
    if (!CopyUpToComma(system, start, command_line, kExeCommandLimit, &end)) return CommandError(system);
    MoveTo(system, end);
    if (At(system) != ',') return CommandError(system);
  }
  unsigned option = system.script.state.argument_cursor + 1u;
  int mode = RunModeOf(ArgumentByte(system, option));
  // Exactly one letter may follow the comma. The mode is tested first, so the byte after the
  // letter is read only when there is a letter.
  if (mode < 0 || ArgumentByte(system, option + 1) != 0) return CommandError(system);
  if (Checking(system) || !runnable) return FinishCommand(system);
  // The screen has to be saved before the interpreter runs, as the program it starts may write
  // over it.
  SaveScreen(system.screen);
  RunCommandInterpreter(system, command_line, static_cast<uint8_t>(mode));
  FinishCommand(system);
}

// --- INT -----------------------------------------------------------------

namespace {

// The script's view of the processor for one INT call: filled from four numeric memories, changed
// by the service and written back. A service that leaves a register alone hands its old value
// back.
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  bool carry = false;
};

uint8_t High(uint16_t value) { return static_cast<uint8_t>(value >> 8); }
uint8_t Low(uint16_t value) { return static_cast<uint8_t>(value & 0xFF); }
uint16_t Word(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }
// Replaces AL and keeps AH, so after a date or time call the script still finds the function
// number in the high byte.
void SetLow(uint16_t& reg, uint8_t value) { reg = Word(High(reg), value); }

// DOS interrupt 21h: the date and time services; others fail with AX 1
// (invalid function), as DOS answers a function it does not know.
void DosService(System& system, Registers& r) {
  Clock& clock = system.platform.clock;
  switch (High(r.ax)) {
    case 0x2A: {
      // For 9 February 2024 CX becomes 2024 and DX becomes 0209h, month in the high byte and day
      // in the low byte; the weekday goes to AL.
      DosDate date = clock.Date();
      r.cx = date.year;
      r.dx = Word(date.month, date.day);
      SetLow(r.ax, date.weekday);
      return;
    }
    case 0x2B: {
      DosDate date;
      date.year = r.cx;
      date.month = High(r.dx);
      date.day = Low(r.dx);
      // A refused date is reported in AL as FFh, not through the carry, which stays clear here as
      // it does for the time in function 2Dh.
      SetLow(r.ax, clock.SetDate(date) ? 0x00 : 0xFF);
      return;
    }
    case 0x2C: {
      // The clock is read once, so that all four parts belong to the same moment. 13:05:30.25
      // gives CX 0D05h and DX 1E19h.
      DosTime time = clock.TimeOfDay();
      r.cx = Word(time.hour, time.minute);
      r.dx = Word(time.second, time.hundredths);
      return;
    }
    case 0x2D: {
      DosTime time;
      time.hour = High(r.cx);
      time.minute = Low(r.cx);
      time.second = High(r.dx);
      time.hundredths = Low(r.dx);
      SetLow(r.ax, clock.SetTime(time) ? 0x00 : 0xFF);
      return;
    }
    default:
      r.ax = 0x0001;
      r.carry = true;
  }
}

// BIOS interrupt 15h: the wait of function 86h (CX:DX microseconds); others
// fail with AH 86h, the BIOS's answer for a function it does not support.
void BiosService(System& system, Registers& r) {
  if (High(r.ax) == 0x86) {
    // CX is widened before the shift so that its bits are not lost. CX 000Fh with DX 4240h gives
    // 0F4240h, which is 1000000 microseconds or one second.
    uint32_t microseconds = static_cast<uint32_t>(r.cx) << 16 | r.dx;
    system.platform.clock.Sleep(std::chrono::microseconds(microseconds));
    r.ax = Word(0x00, Low(r.ax));
    return;
  }
  r.ax = Word(0x86, Low(r.ax));
  r.carry = true;
}

}  // namespace

// The argument is A for DOS or B for the BIOS, then five numeric memories that stand for AX, BX,
// CX, DX and the carry, in that order.
void HandleInt(System& system) {
  unsigned start = ArgumentStart(system);
  uint8_t service = ArgumentByte(system, start);
  if (service != 'A' && service != 'B') return CommandError(system);
  MoveTo(system, start + 1);
  uint8_t memory[5] = {};
  for (unsigned i = 0; i < 5; ++i) {
    if (At(system) != ',') return CommandError(system);
    ValueOperand operand;
    // Each operand must be a memory and not a number, because all five are written after the call.
    if (ReadValueOperand(system, &operand) != 0 || !operand.is_memory) return CommandError(system);
    memory[i] = operand.memory;
  }
  if (At(system) != 0) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  uint16_t* numbers = system.script.memories.numbers;
  // The inputs are copied before the service runs, so it never works on the script's memories
  // directly. The carry memory is output only and its old value is ignored.
  Registers r{numbers[memory[0]], numbers[memory[1]], numbers[memory[2]], numbers[memory[3]], false};
  if (service == 'A') DosService(system, r);
  else BiosService(system, r);
  // The order of these writes matters when a script names one memory twice: the later one stays.
  // With the same memory for AX and the carry, the script sees only the 0 or 1 of the carry.
  numbers[memory[0]] = r.ax;
  numbers[memory[1]] = r.bx;
  numbers[memory[2]] = r.cx;
  numbers[memory[3]] = r.dx;
  numbers[memory[4]] = r.carry ? 1 : 0;
  FinishCommand(system);
}

// --- OUTPT and INPT ------------------------------------------------------

namespace {

// The emulated UART registers behind I/O ports 3F8h..3FFh (COM1) and
// 2F8h..2FFh (COM2); no other port answers.
constexpr uint8_t kLineControl = 3;
constexpr uint8_t kModemControlRegister = 4;
constexpr uint8_t kLineStatus = 5;
constexpr uint8_t kModemStatusRegister = 6;
constexpr uint8_t kScratch = 7;
constexpr uint8_t kBreakBit = 0x40;
// The fixed answer of the interrupt identification register: no interrupt is ever pending for the
// script.
constexpr uint8_t kNoInterruptPending = 0x01;
// Both transmitter bits of the line status, holding register empty and shift register empty. They
// are reported as set at all times, so a script that polls them before sending does not wait.
constexpr uint8_t kTransmitterEmpty = 0x60;
constexpr uint8_t kDataReady = 0x01;

// The result indexes the per-port arrays, 0 for COM1 and 1 for COM2. Callers must test for -1
// before they use it.
int UartOf(uint16_t port) {
  if (port >= 0x3F8 && port <= 0x3FF) return 0;
  if (port >= 0x2F8 && port <= 0x2FF) return 1;
  return -1;
}

void WritePortByte(System& system, uint16_t port, uint8_t value) {
  int uart = UartOf(port);
  if (uart < 0) return;
  EmulatedPorts& io = system.script.io_ports;
  // Both port ranges start at a multiple of eight, so the low three bits are the register number:
  // 3FBh and 2FBh both give 3, the line control.
  switch (port & 7) {
    case kLineControl: {
      // Both sides of the comparison below must be bool. The masked value is 40h and not 1, so
      // comparing it with a bool directly would show a change where there is none. The line is
      // switched only when the bit really changes.
      bool was_break = io.line_control[uart] & kBreakBit;
      io.line_control[uart] = value;
      if (was_break != static_cast<bool>(value & kBreakBit)) SetBreakLine(system, uart, value & kBreakBit);
      return;
    }
    case kModemControlRegister: WriteModemControl(system, uart, value); return;
    case kScratch: io.scratch[uart] = value; return;
    default: return;  // data, interrupt and status registers belong to the driver
  }
}

uint8_t ReadPortByte(System& system, uint16_t port) {
  int uart = UartOf(port);
  // A port that is not there reads as FFh, as an empty bus does. A word read from such an address
  // therefore gives FFFFh.
  if (uart < 0 || !PortPresent(system, uart)) return 0xFF;
  switch (port & 7) {
    case 2: return kNoInterruptPending;
    case kLineControl: return system.script.io_ports.line_control[uart];
    case kModemControlRegister: return ModemControlOf(system, uart);
    case kLineStatus:
      // A waiting byte turns 60h into 61h. Only the count is looked at, so polling the status
      // takes nothing from the receive queue.
      return system.serial.port[uart].channel.receive_count > 0 ? kTransmitterEmpty | kDataReady : kTransmitterEmpty;
    case kModemStatusRegister: return ModemStatusOf(system, uart);
    case kScratch: return system.script.io_ports.scratch[uart];
    default: return 0x00;  // the received byte stays for the driver
  }
}

// The width selects which half of the number takes part, not which port: kLow and kHigh both use
// the port as given, and only kWord touches the next one as well.
enum class PortWidth : uint8_t { kLow, kHigh, kWord };

// The optional ",L", ",H" or ",A" at the cursor, then the end.
bool ReadPortWidth(System& system, PortWidth* width) {
  uint8_t c = At(system);
  *width = PortWidth::kLow;
  // Without a letter the access is a low byte, the same as with ",L".
  if (c == 0) return true;
  if (c != ',') return false;
  unsigned letter = system.script.state.argument_cursor + 1u;
  if (ArgumentByte(system, letter + 1) != 0) return false;
  switch (ArgumentByte(system, letter)) {
    case 'L': *width = PortWidth::kLow; return true;
    case 'H': *width = PortWidth::kHigh; return true;
    case 'A': *width = PortWidth::kWord; return true;
    default: return false;
  }
}

}  // namespace

void HandleOutpt(System& system) {
  ValueOperand port, value;
  if (ReadValueOperand(system, &port) != 0 || At(system) != ',') return CommandError(system);
  if (ReadValueOperand(system, &value) != 0) return CommandError(system);
  PortWidth width;
  if (!ReadPortWidth(system, &width)) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  switch (width) {
    case PortWidth::kLow: WritePortByte(system, port.value, Low(value.value)); break;
    case PortWidth::kHigh: WritePortByte(system, port.value, High(value.value)); break;
    case PortWidth::kWord:  // a word access is the low byte to the port, the high byte to the next
      WritePortByte(system, port.value, Low(value.value));
      // With 1234h sent to 3FBh, 34h goes to the line control and 12h to the modem control at
      // 3FCh. The cast keeps the sum a 16-bit port number, so the port after FFFFh is 0.
      WritePortByte(system, static_cast<uint16_t>(port.value + 1), High(value.value));
      break;
  }
  FinishCommand(system);
}

void HandleInpt(System& system) {
  ValueOperand port, target;
  if (ReadValueOperand(system, &port) != 0 || At(system) != ',') return CommandError(system);
  if (ReadValueOperand(system, &target) != 0 || !target.is_memory) return CommandError(system);
  PortWidth width;
  if (!ReadPortWidth(system, &width)) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  uint16_t& memory = system.script.memories.numbers[target.memory];
  switch (width) {
    // A byte read replaces one half and keeps the other: a memory of 1234h that reads 60h becomes
    // 1260h here and 6034h in the high case.
    case PortWidth::kLow: memory = Word(High(memory), ReadPortByte(system, port.value)); break;
    case PortWidth::kHigh: memory = Word(ReadPortByte(system, port.value), Low(memory)); break;
    case PortWidth::kWord:
      memory = Word(ReadPortByte(system, static_cast<uint16_t>(port.value + 1)), ReadPortByte(system, port.value));
      break;
  }
  FinishCommand(system);
}

// --- PWSET ----------------------------------------------------------------

void HandlePwset(System& system) {
  // ParseSendString leaves its result in the shared send buffer, which is why the code passes
  // through there and has to be wiped afterwards.
  uint8_t* send = system.script.buffers.send;
  if (ParseSendString(system) != 0) return CommandError(system);
  size_t length = strnlen(reinterpret_cast<const char*>(send), kStringSize);
  bool fits = length <= kAccessCodeLimit;
  if (fits && !Checking(system)) {
    Options& options = system.options;
    // The whole field is cleared first, so a shorter new code leaves no characters of a longer old
    // one behind it.
    std::memset(options.access_code, 0, sizeof options.access_code);
    std::memcpy(options.access_code, send, length);
    options.access_code_length = static_cast<uint8_t>(length);
  }
  // The code stays nowhere but in the AccessCode.
  std::memset(send, 0, kStringSize);
  // The error is raised only now so that a code that is too long has also been wiped from the send
  // buffer.
  if (!fits) return CommandError(system);
  FinishCommand(system);
}

// --- SRBAT and SRBATB -------------------------------------------------------

namespace {

// First turn: reads the arguments, sends the text and starts collecting.
// false when the command has already ended.
bool StartReplyCollection(System& system, int port) {
  ReplyCollection& reply = system.script.reply;
  uint8_t* send = system.script.buffers.send;
  // Holds the text to send while the send buffer is used again to parse the expected reply.
  uint8_t text[kSrbatTextLimit + 2] = {};
  bool sendable = true;
  unsigned start = ArgumentStart(system);
  if (ArgumentByte(system, start) == '$') {
    MoveTo(system, start);
    uint8_t memory = 0;
    if (ReadStringRef(system, &memory) != 0) return CommandError(system), false;
    const uint8_t* source = StringMemory(system, memory);
    // Looking one byte past the limit is enough to tell a text that fits from one that is too
    // long. As with EXE, a long memory text ends the command quietly, while a long literal is an
    // error.
    size_t length = strnlen(reinterpret_cast<const char*>(source), kSrbatTextLimit + 1);
    sendable = length <= kSrbatTextLimit;
    if (sendable) std::memcpy(text, source, length);
  } else {
    if (ParseSendString(system) != 0) return CommandError(system), false;
    size_t length = strnlen(reinterpret_cast<const char*>(send), kStringSize);
    if (length > kSrbatTextLimit) return CommandError(system), false;
    std::memcpy(text, send, length);
  }
  if (At(system) != ',') return CommandError(system), false;
  uint8_t target = 0;
  if (ReadStringRef(system, &target) != 0 || At(system) != ',') return CommandError(system), false;
  if (ParseSendString(system) != 0) return CommandError(system), false;
  if (Checking(system) || !sendable) return FinishCommand(system), false;
  // The send buffer now holds the expected reply. It must be saved before the text to send is
  // copied back over it.
  std::memcpy(reply.expected, send, sizeof reply.expected);
  // Emptying the target has to wait until the text was copied out, since both arguments may name
  // the same memory.
  StringMemory(system, target)[0] = 0;
  std::memcpy(send, text, sizeof text);
  SendBytes(system);
  reply.target = target;
  reply.port = static_cast<uint8_t>(port);
  reply.length = 0;
  reply.reply[0] = 0;
  reply.accumulated = 0;
  // The reading is taken after the sending, so the time spent there does not count against the
  // reply.
  reply.last_reading = system.platform.clock.TimeOfDay().hundredths;
  reply.received_any = false;
  reply.retries = 0;
  system.options.receive_select = static_cast<uint8_t>(port + 1);
  // From the next turn on, SendAndCollect skips the argument reading and only collects.
  system.script.state.command_phase = 1;
  return true;
}

// What has arrived is stored in the target whether it matched or not. A match skips the next
// command; otherwise the next command runs, which lets the script put its failure branch there.
void EndReplyCollection(System& system, bool found) {
  ReplyCollection& reply = system.script.reply;
  uint8_t* target = StringMemory(system, reply.target);
  std::memcpy(target, reply.reply, reply.length);
  target[reply.length] = 0;
  system.options.receive_select = 0;
  if (found) {
    ClockPause(system.platform.clock, kReplyFoundPause);
    return SkipNext(system);
  }
  FinishCommand(system);
}

void CollectReply(System& system) {
  ReplyCollection& reply = system.script.reply;
  uint16_t byte = GetByte(system, reply.port);
  if (byte != kNoByte) {
    reply.received_any = true;
    reply.reply[reply.length++] = static_cast<uint8_t>(byte);
    reply.reply[reply.length] = 0;
    // The match is tried after every byte and before the limit, so a reply completed by the very
    // last byte that fits still counts as found.
    if (MatchPattern(reply.expected, reply.reply, 0, MatchMode::kExact)) return EndReplyCollection(system, true);
    if (reply.length >= kReplyLimit) return EndReplyCollection(system, false);
    // One byte is taken per turn. The last reading is left alone, so the time that passes while
    // bytes arrive is added on the next turn without one.
    return;
  }
  uint8_t now = system.platform.clock.TimeOfDay().hundredths;
  system.platform.clock.Want(Clock::Due::kNextHundredth);
  if (now != reply.last_reading) {
    reply.accumulated = static_cast<uint16_t>(reply.accumulated + ElapsedHundredths(reply.last_reading, now));
    reply.last_reading = now;
  }
  if (reply.accumulated < kReplyHundredths) return;
  // Silence from the start ends the wait at the first full window. After a first byte the window
  // is renewed until the retries are used up, and further bytes do not restart it.
  if (!reply.received_any || reply.retries >= kReplyRetries) return EndReplyCollection(system, false);
  ++reply.retries;
  reply.accumulated = 0;
}

void SendAndCollect(System& system, int port) {
  // When the first turn has already ended the command, by an error, a check or a text that is too
  // long, nothing may be collected. Otherwise collecting begins in that same turn.
  if (system.script.state.command_phase == 0 && !StartReplyCollection(system, port)) return;
  CollectReply(system);
}

}  // namespace

void HandleSrbat(System& system) { SendAndCollect(system, 0); }
void HandleSrbatb(System& system) { SendAndCollect(system, 1); }

// --- RESET, UPLD, RICSLBA, RICSLBB -----------------------------------------

void HandleReset(System& system) {
  // The check pass must not raise the flags, or merely checking a script would end the program.
  if (!Checking(system)) {
    // Never the computer: PELIOTRE ends in order, releasing the ports, and
    // the host starts it again.
    system.restart_requested = true;
    system.exit_requested = true;
  }
  FinishCommand(system);
}

void HandleUpld(System& system) {
  char name[kUploadNameLimit + 1] = {};
  unsigned end = 0;
  if (!CopyUpToComma(system, ArgumentStart(system), name, kUploadNameLimit, &end) || name[0] == 0)
    return CommandError(system);
  // Only ",W" turns high speed off. Any other ending leaves it on and is not reported as an error.
  bool high_speed = !(ArgumentByte(system, end) == ',' && ArgumentByte(system, end + 1) == 'W');
  if (Checking(system)) return FinishCommand(system);
  if (UploadTextFile(system, name, high_speed) != upload_result::kDone) return CommandError(system);
  FinishCommand(system);
}

// Ends successfully without looking at its argument, so whatever the script line holds there is
// accepted.
void HandleNoOperation(System& system) { FinishCommand(system); }

}  // namespace peliotre
