/*
 * Turns a program file into the ProgramStore that the interpreter runs. LoadProgram directs the
 * work: it resets the old program, tells a text from a ready image by the first byte, and reads it
 * through ReadTextForm and ProcessLine or through ReadImage. A text must then hold an END and some
 * other command, and CheckPass runs its handlers in checking mode unless the load mode skips that.
 * Failures leave a fault in the LoaderState, where RecordRefusal finds it, and success and failure
 * both end in FinishLoad. WriteProgramImage writes the layout that ReadImage expects.
 */
#include "script/loader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/system.h"
#include "screen/snapshot.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/messages.h"
#include "script/parsing.h"
#include "script/program_stop.h"
#include "ui/modal_wait.h"

namespace peliotre {

namespace {

constexpr unsigned kBlockSize = 1024;
constexpr unsigned kLineBufferSize = 256;
constexpr unsigned kMaxNameLength = 19;
// Indexed by DeclarationKind. The running number of a declaration is stored in one byte, which
// each of these limits fits.
constexpr uint8_t kDeclarationLimits[3] = {192, 128, 32};

// kRefused means that the source itself was at fault and its message has been shown; kFileError
// leaves the message to LoadProgram.
enum class ReadResult : uint8_t { kDone, kFileError, kRefused };

bool Windowed(const System& system) {
  return !system.script.loader.quiet_tool && IsWindowedLoad(system.script.loader.mode);
}

// Unlike Windowed, this ignores quiet_tool: a tool in a windowed mode still gets the progress
// texts, but no window and no wait for a key.
bool Quiet(const System& system) { return !IsWindowedLoad(system.script.loader.mode); }

// The memory declarations, by their argument shape: 0 MEM, 1 WMEM, 2 TIMEM;
// -1 for any other code.
int DeclarationKind(uint8_t code) {
  switch (CommandOf(code).shape) {
    case ArgumentShape::kNumericDeclaration: return 0;
    case ArgumentShape::kStringDeclaration: return 1;
    case ArgumentShape::kTimeDeclaration: return 2;
    case ArgumentShape::kQuoted:
    case ArgumentShape::kNone: break;
  }
  return -1;
}

// LABEL is named on its own because it declares a name but has no DeclarationKind, and so neither
// a number byte nor a limit.
bool IsDeclaration(uint8_t code) { return code == command::LABEL || DeclarationKind(code) >= 0; }

// Inside a keyword: A..Z and a..z, and the characters between them, which
// fold to bytes that no keyword holds.
bool IsKeywordLetter(uint8_t c) { return c >= 'A' && c <= 'z'; }
// 'a' (0x61) becomes 'A' (0x41), while '[' (0x5B) becomes 0x3B, so such a keyword is not found and
// the line is refused.
uint8_t FoldKeywordLetter(uint8_t c) { return c >= 0x5B ? static_cast<uint8_t>(c - 0x20) : c; }

// "Error exists in the program", the lines stored so far and the keyword.
void CommonErrorReport(System& system) {
  Say(system, "\x1b[31mError exists in the program\r\n");
  SayFiveDigits(system, system.script.program.command_count);
  Say(system, " ");
  SayPart(system, system.script.buffers.compare, kLineBufferSize, 0);
  Say(system, "\r\n");
}

void ResetForLoad(System& system) {
  Script& script = system.script;
  for (ReceiveText& receive : script.receive) ClearReceived(receive);
  // Runs before the state is replaced and, depending on keep_data, empties the memories and closes
  // the script's files.
  StopProgram(system);
  script.state = ScriptState{};
  script.program.command_count = 0;
  script.program.text_length = 0;
  std::memset(script.loader.declarations, 0, sizeof script.loader.declarations);
  script.loader.source_line = 0;
  script.loader.fault_line = 0;
  script.loader.fault_reason[0] = 0;
  script.gosub = GosubStack{};
  script.interrupts = InterruptTable{};
  // The new InterruptTable has no kind in service, so the matching status bits must go as well.
  system.options.status_word.fetch_and(
      static_cast<uint16_t>(~(status_bit::kInterruptA | status_bit::kInterruptB | status_bit::kInterruptK)));
}

// One source line, CR included, into a CommandRecord.
ReadResult ProcessLine(System& system, const uint8_t* line) {
  Script& script = system.script;
  ProgramStore& program = script.program;
  // Blank and comment lines count too, so a fault names the line as a text editor numbers it.
  const unsigned source_line = ++script.loader.source_line;
  uint8_t* keyword = script.buffers.compare;
  keyword[0] = 0;
  unsigned i = 0;
  while (true) {
    uint8_t c = line[i];
    // Leading digits are skipped like blanks, so an old-style line number has no effect. Lines are
    // split at CR, which leaves the LF of a CR LF pair at the start of the next line; it is passed
    // over here too.
    if (c == ' ' || c == '\t' || c == '\n' || (c >= '0' && c <= '9')) {
      ++i;
      continue;
    }
    if (c == ';' || c == '\'' || c == '\r') return ReadResult::kDone;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) break;
    NoteLoadFault(system, source_line, "a command begins with a letter (';' begins a comment)");
    CommonErrorReport(system);
    return ReadResult::kRefused;
  }
  unsigned length = 0;
  while (true) {
    uint8_t c = line[i];
    if (c == ' ' || c == '\t' || c == '"' || c == '\r') break;
    if (!IsKeywordLetter(c)) {
      keyword[length] = 0;
      NoteLoadFault(system, source_line, "a command's name holds letters only");
      CommonErrorReport(system);
      return ReadResult::kRefused;
    }
    // Needs no bound of its own: ReadTextForm hands over at most 256 bytes with the CR, so the
    // keyword and its 0 fit in 256.
    keyword[length++] = FoldKeywordLetter(c);
    ++i;
  }
  keyword[length] = 0;
  uint8_t code = FindCommandCode(keyword);
  if (code == 0) {
    NoteLoadFault(system, source_line, "%s is no command", reinterpret_cast<const char*>(keyword));
    SayInRed(system, keyword, 0);
    CommonErrorReport(system);
    return ReadResult::kRefused;
  }

  // Remembers the source line of each command, because the check pass knows commands only by their
  // index.
  script.loader.command_lines[program.command_count] = static_cast<uint16_t>(source_line);
  // The entry is the offset of the command's code byte, which is stored further down.
  program.line_table[program.command_count++] = program.text_length;
  if (code == command::END) {
    script.loader.end_seen = true;
  } else {
    script.loader.effective_command = true;
  }
  // A command that fills the last table entry is refused, so an accepted program has at most
  // kLineTableSize - 1 commands and the index used above stays in range.
  if (program.command_count == kLineTableSize || program.text_length >= kProgramTextSize) {
    NoteLoadFault(system, source_line, "the program is full: at most %u commands and %u bytes of text",
                  kMaxCommandCount, kProgramTextSize);
    CommonErrorReport(system);
    return ReadResult::kRefused;
  }
  program.text[program.text_length++] = code;
  ArgumentShape shape = kCommandTable[code].shape;
  if (shape == ArgumentShape::kNone) return ReadResult::kDone;
  int kind = DeclarationKind(code);
  if (kind >= 0) {
    uint8_t& counter = script.loader.declarations[kind];
    if (counter >= kDeclarationLimits[kind] || program.text_length >= kProgramTextSize) {
      NoteLoadFault(system, source_line, "more than %u %s declarations",
                    static_cast<unsigned>(kDeclarationLimits[kind]), KeywordOf(code));
      CommonErrorReport(system);
      return ReadResult::kRefused;
    }
    // Declarations are numbered from 1 within their kind, in source order. The third MEM is stored
    // as its code, the byte 3, its name and a 0.
    program.text[program.text_length++] = ++counter;
  }

  // The search can start at the beginning of the line because no quote can stand before the
  // keyword. For GOTO "AB" the text receives the code, 'A', 'B' and 0; whatever follows the second
  // quote is ignored.
  unsigned j = 0;
  bool closed = false;
  while (line[j] != '"' && line[j] != '\r') ++j;
  if (line[j] == '"') {
    for (++j; line[j] != '\r' && program.text_length < kProgramTextSize; ++j) {
      if (line[j] == '"') {
        closed = true;
        break;
      }
      program.text[program.text_length++] = line[j];
    }
  }
  // A closed argument is still refused when it fills the text exactly, since its ending 0 would
  // have no room.
  if (!closed || program.text_length >= kProgramTextSize) {
    if (!closed)
      NoteLoadFault(system, source_line, "the argument needs its two quotes: %s \"...\"", KeywordOf(code));
    else
      NoteLoadFault(system, source_line, "the program is full: at most %u bytes of text", kProgramTextSize);
    // The LF left over from the line before is skipped, so that it does not move the cursor when
    // the line is shown.
    unsigned start = 0;
    while (line[start] == '\n') ++start;
    SayInRed(system, line + start, '\r');
    CommonErrorReport(system);
    return ReadResult::kRefused;
  }
  program.text[program.text_length++] = 0;
  return ReadResult::kDone;
}

ReadResult ReadTextForm(System& system) {
  uint8_t block[kBlockSize];
  // The line is gathered in the token buffer because ProcessLine builds the keyword in the compare
  // buffer while it still reads the line.
  uint8_t* line = system.script.buffers.token;
  unsigned length = 0;
  while (true) {
    unsigned n = system.slots.Read(slot::kReader, block, kBlockSize);
    // A count of 0 stands for both the end of the file and a failed read; only LastReadFailed
    // tells them apart.
    if (n == 0) return system.slots.LastReadFailed() ? ReadResult::kFileError : ReadResult::kDone;
    for (unsigned k = 0; k < n; ++k) {
      uint8_t c = block[k];
      // 0x1A is the Ctrl-Z that ends a DOS text file; nothing after it is read.
      if (c == 0x1A) return ReadResult::kDone;
      line[length++] = c;
      // CR is tested before the length, so a line of 255 characters and its CR passes, while a
      // 256th byte other than CR is refused.
      if (c == '\r') {
        ReadResult result = ProcessLine(system, line);
        if (result != ReadResult::kDone) return result;
        length = 0;
      } else if (length == kLineBufferSize) {
        // Empties the keyword, or the report would show the one from the previous line.
        system.script.buffers.compare[0] = 0;
        // ProcessLine has not counted this line yet, hence the 1 added.
        NoteLoadFault(system, system.script.loader.source_line + 1u, "a line longer than %u bytes",
                      kLineBufferSize - 1);
        CommonErrorReport(system);
        Say(system, "\x1b[36m254 There is a line of byte or more\r\n");
        return ReadResult::kRefused;
      }
    }
  }
}

// Read may deliver less than asked, so the loop goes on until the count is met. On false the
// target may be partly filled.
bool ReadExactly(System& system, uint8_t* target, unsigned count) {
  while (count > 0) {
    unsigned n = system.slots.Read(slot::kReader, target, count < kBlockSize ? count : kBlockSize);
    if (n == 0) return false;
    target += n;
    count -= n;
  }
  return true;
}

ReadResult ReadImage(System& system) {
  ProgramStore& program = system.script.program;
  static_assert(sizeof program.line_table == 2 * kLineTableSize);
  uint8_t table[2 * kLineTableSize];
  uint8_t count[2];
  // The mark byte has already been read by LoadProgram. What follows has a fixed size: the whole
  // text area, the line table and the command count.
  if (!ReadExactly(system, program.text, kProgramTextSize) || !ReadExactly(system, table, sizeof table) ||
      !ReadExactly(system, count, sizeof count)) {
    return ReadResult::kFileError;
  }
  // The text array has one byte beyond its nominal size; a 0 there ends any scan that runs up to
  // the end of the text.
  program.text[kProgramTextSize] = 0;
  for (unsigned i = 0; i < kLineTableSize; ++i) {
    // Numbers are stored low byte first, whatever the machine's own order: the bytes 0x34 0x12
    // give 0x1234.
    program.line_table[i] = static_cast<uint16_t>(table[2 * i] | table[2 * i + 1] << 8);
  }
  program.command_count = static_cast<uint16_t>(count[0] | count[1] << 8);
  if (!ImageIsSound(program)) {
    // With a count of 0, none of the rejected offsets is treated as a command.
    program.command_count = 0;
    return ReadResult::kFileError;
  }
  // ProcessLine, which sets these flags for a text, does not run for an image; without them
  // LoadProgram would refuse it.
  system.script.loader.effective_command = true;
  system.script.loader.end_seen = true;
  return ReadResult::kDone;
}

// A declared name must have 1 to 19 characters and be the only one of its
// kind with that spelling.
bool DeclarationIsSound(System& system, unsigned line) {
  const ProgramStore& program = system.script.program;
  unsigned at = program.line_table[line];
  uint8_t code = program.text[at];
  uint8_t name[kMaxNameLength + 2];
  // One character more than a name may have tells a longer name.
  unsigned length = CopyDeclaredName(system, at, name, kMaxNameLength + 1);
  unsigned source_line = system.script.loader.command_lines[line];
  if (length == 0) {
    NoteLoadFault(system, source_line, "%s declares no name", KeywordOf(code));
    return false;
  }
  // The line also meets itself in the loop, so a unique name gives exactly 1. A name that is too
  // long is not compared and stays at 0, which the same test refuses.
  unsigned matches = 0;
  if (length <= kMaxNameLength) {
    uint8_t* candidate = system.script.buffers.compare;
    for (unsigned other = 0; other < program.command_count; ++other) {
      unsigned other_at = program.line_table[other];
      // Only declarations with the same code are compared, so a LABEL and a MEM may share a
      // spelling.
      if (program.text[other_at] != code) continue;
      CopyDeclaredName(system, other_at, candidate, kMaxNameLength + 1);
      if (StringsEqual(candidate, name) == 0) ++matches;
    }
  }
  if (matches != 1) {
    if (length > kMaxNameLength)
      NoteLoadFault(system, source_line, "a %s name has at most %u characters", KeywordOf(code), kMaxNameLength);
    else
      NoteLoadFault(system, source_line, "the %s name \"%s\" is declared more than once", KeywordOf(code),
                    reinterpret_cast<const char*>(name));
    // The check holds at most 19 characters of the name; that is what is shown.
    SayPart(system, name, kMaxNameLength, 0);
    Say(system, "\r\n");
    return false;
  }
  return true;
}

bool LineIsSound(System& system, unsigned line) {
  Script& script = system.script;
  ScriptState& state = script.state;
  unsigned at = script.program.line_table[line];
  uint8_t code = script.program.text[at];
  if (IsDeclaration(code)) return DeclarationIsSound(system, line);
  // Sets up the state as a fetch in InterpreterStep would, so that the handler finds its argument.
  // It is called once with checking on, and the advance it leaves is not followed.
  state.program_counter = static_cast<uint16_t>(line);
  state.argument_cursor = static_cast<uint16_t>(at);
  state.current_command = code;
  state.command_phase = 0;
  // Cleared for each line, so that the test below sees only what this handler reported.
  state.error_flag = 0;
  state.fault_reason[0] = 0;
  if (ValidCommandCode(code)) kCommandTable[code].handler(system);
  if (state.error_flag == 0) return true;
  NoteLoadFault(system, script.loader.command_lines[line], "%s",
                state.fault_reason[0] ? state.fault_reason : "the command is refused");
  return false;
}

void FinishLoad(System& system, bool screen_saved) {
  LoaderState& loader = system.script.loader;
  loader.silent = false;
  system.slots.Close(slot::kReader);
  // The window is closed before the saved screen comes back, and the mode is reset last because
  // the callers' tests for a windowed load depend on it.
  if (loader.window_open) CloseReadingWindow(system);
  if (screen_saved) RestoreScreen(system.screen);
  loader.mode = LoadMode::kNormal;
}

// The run's record and stderr learn why, from the fault the loader noted.
void RecordRefusal(System& system) {
  const LoaderState& loader = system.script.loader;
  // Runs for a quiet tool leave no load failure record.
  if (loader.quiet_tool) return;
  char why[128];
  std::snprintf(why, sizeof why, "not loaded: %s", loader.fault_reason[0] ? loader.fault_reason : "refused");
  RecordLoadFailure(system, why, loader.fault_line);
}

uint8_t Refuse(System& system, bool screen_saved) {
  RecordRefusal(system);
  // In a windowed load the messages wait for a key, because FinishLoad then puts the old screen
  // back over them.
  if (Windowed(system)) {
    Say(system, "\x1b[33mPlease push the key to something");
    WaitForKeyCode(system);
  }
  FinishLoad(system, screen_saved);
  return 1;
}

}  // namespace

uint8_t CheckPass(System& system) {
  Script& script = system.script;
  script.state.checking = true;
  bool sound = true;
  // Stops at the first unsound line. The number shown is the command's index counted from 0, not
  // its source line.
  for (unsigned line = 0; line < script.program.command_count; ++line) {
    if (!LineIsSound(system, line)) {
      SayFiveDigits(system, static_cast<uint16_t>(line));
      Say(system, "\r\n");
      sound = false;
      break;
    }
  }
  // Drops checking mode and everything the handlers left in the state, for a sound program as well
  // as an unsound one.
  script.state = ScriptState{};
  if (sound && !Quiet(system)) Say(system, "\x1b[32mno error\x1b[33m\r\n");
  return sound ? 0 : 1;
}

// Expects the file open at its start in the reader slot and the mode already set. Returns 0 when
// the program is loaded and 1 when it is not; the slot is closed either way.
uint8_t LoadProgram(System& system) {
  Script& script = system.script;
  LoaderState& loader = script.loader;
  bool screen_saved = false;
  if (Windowed(system)) {
    // Saved before the window is drawn. The local flag carries this to the end of the load, since
    // save_screen is cleared just below.
    if (loader.save_screen) {
      SaveScreen(system.screen);
      screen_saved = true;
    }
    OpenReadingWindow(system);
    Say(system, "\x1b[36mprogram is read\r\n");
  }
  loader.save_screen = false;
  // Load option E loads without a word, errors included.
  loader.silent = loader.mode == LoadMode::kQuietUnchecked;
  ResetForLoad(system);

  uint8_t first = 0;
  bool image = false;
  ReadResult result = ReadResult::kDone;
  if (system.slots.Read(slot::kReader, &first, 1) == 1) {
    image = first == kImageMark;
    if (image) {
      result = ReadImage(system);
    } else {
      // The byte read to recognise the form belongs to the first source line, so a text is read
      // again from the start. An image goes on after its mark.
      system.slots.Seek(slot::kReader, 0, 0);
      result = ReadTextForm(system);
    }
  } else if (system.slots.LastReadFailed()) {
    result = ReadResult::kFileError;
  }
  if (result == ReadResult::kFileError) {
    NoteLoadFault(system, 0, image ? "not a whole program image" : "the file cannot be read");
    RecordRefusal(system);
    SayBeep(system);
    Say(system, "\r\n\x1b[41m Error in operation of file\r\n");
    // The operator reads why the program did not start before the screen
    // under the reading window comes back.
    if (IsWindowedLoad(loader.mode) && !loader.quiet_tool) TickPause(system);
    FinishLoad(system, screen_saved);
    return 1;
  }
  if (result == ReadResult::kRefused) return Refuse(system, screen_saved);

  // An empty file is no read error: it comes through as kDone with no command and is refused here,
  // as is a program of END alone.
  if (!loader.effective_command) {
    NoteLoadFault(system, 0, "the program has no command besides END");
    Say(system, "\x1b[31mAn effective command doesn't exist\r\n");
    return Refuse(system, screen_saved);
  }
  if (!loader.end_seen) {
    NoteLoadFault(system, 0, "the program has no END command");
    Say(system, "\x1b[31mno END command\r\n");
    return Refuse(system, screen_saved);
  }
  bool sound = true;
  // An image skips the check pass because ReadImage has already tested its structure with
  // ImageIsSound.
  if (loader.mode != LoadMode::kQuietUnchecked && !image) sound = CheckPass(system) == 0;
  if (!Quiet(system)) Say(system, "\x1b[32mProgram reading completion\r\n");
  if (!sound) {
    Say(system, "\x1b[31mError exists in the program\r\n");
    return Refuse(system, screen_saved);
  }
  if (!Quiet(system) && !image) {
    SayFiveDigits(system, script.program.text_length);
    Say(system, "\r\n");
    SayFiveDigits(system, script.program.command_count);
    Say(system, "\r\n");
  }
  // Puts the program counter on the first line and, unless the data is kept, clears memories and
  // files again after the check pass. It also clears program_running, so the flag must be set
  // afterwards.
  StopProgram(system);
  if (!loader.quiet_tool) system.options.program_running = true;
  system.slots.Close(slot::kReader);
  if (loader.mode == LoadMode::kNormal && !loader.quiet_tool) TickPause(system);
  FinishLoad(system, screen_saved);
  return 0;
}

void TakeProgramName(System& system, const uint8_t* name, unsigned length) {
  LoaderState& loader = system.script.loader;
  // For "GAME,RE" the cut is 4: R keeps the data, E selects the unchecked load and the file name
  // becomes GAME.PRG. Without a comma the cut is the full length and no option is read.
  unsigned cut = 0;
  while (cut < length && name[cut] != ',') ++cut;
  loader.keep_data = false;
  loader.requested_mode = LoadMode::kNormal;
  for (unsigned i = cut + 1; i < length; ++i) {
    uint8_t option = name[i];
    if (option == 'R') {
      loader.keep_data = true;
    } else if (option == 'E') {
      loader.requested_mode = LoadMode::kQuietUnchecked;
    } else if (option == 'D') {
      loader.requested_mode = LoadMode::kQuietChecked;
    } else {
      // The first unknown character ends the options; those before it stay in force. If both E and
      // D are given, the later one wins.
      break;
    }
  }
  // The 5 bytes are ".PRG" and its 0; a longer name is cut to fit before them.
  constexpr unsigned kRoom = sizeof loader.program_file_name - 5;
  if (cut > kRoom) cut = kRoom;
  std::memcpy(loader.program_file_name, name, cut);
  std::memcpy(loader.program_file_name + cut, ".PRG", 5);
}

// Offsets and counts from a file can hold any value, so each one is checked against the text and
// the command table before it is followed.
bool ImageIsSound(const ProgramStore& program) {
  unsigned count = program.command_count;
  if (count > kMaxCommandCount) return false;
  for (unsigned line = 0; line < count; ++line) {
    unsigned at = program.line_table[line];
    if (at >= kProgramTextSize) return false;
    uint8_t code = program.text[at];
    if (!ValidCommandCode(code)) return false;
    ArgumentShape shape = kCommandTable[code].shape;
    if (shape == ArgumentShape::kNone) continue;
    unsigned argument = at + 1;
    int kind = DeclarationKind(code);
    if (kind >= 0) {
      if (argument >= kProgramTextSize) return false;
      // The number byte follows the code of a declaration. It counts from 1, so 0 is refused just
      // like a number above the limit.
      uint8_t number = program.text[argument];
      if (number < 1 || number > kDeclarationLimits[kind]) return false;
      ++argument;
    }
    if (argument >= kProgramTextSize) return false;
    uint8_t first = program.text[argument];
    // A first byte of 1 or 2 marks a jump by direction and distance instead of text, so no ending
    // 0 is looked for.
    if ((code == command::GOTO || code == command::GOSUB) && (first == 1 || first == 2)) {
      // A JumpReference must land on a line of the program.
      unsigned target = 0;
      if (!JumpReferenceTarget(program, argument, line, &target)) return false;
      continue;
    }
    unsigned end = argument;
    while (end < kProgramTextSize && program.text[end] != 0) ++end;
    // The ending 0 must lie inside the text area itself; the extra 0 that ReadImage puts behind it
    // does not count.
    if (end >= kProgramTextSize) return false;
  }
  return true;
}

// Borrows the reader slot for writing, so no program may be being read from it meanwhile. Returns
// 0 on success, or 1; after a failed write, close or rename, errno holds the cause.
uint8_t WriteProgramImage(System& system, const char* file_name) {
  const ProgramStore& program = system.script.program;
  uint8_t table[2 * kLineTableSize];
  for (unsigned i = 0; i < kLineTableSize; ++i) {
    table[2 * i] = static_cast<uint8_t>(program.line_table[i] & 0xFF);
    table[2 * i + 1] = static_cast<uint8_t>(program.line_table[i] >> 8);
  }
  uint8_t count[2] = {static_cast<uint8_t>(program.command_count & 0xFF),
                      static_cast<uint8_t>(program.command_count >> 8)};
  // Written beside its name and renamed into place when whole: a full disk
  // leaves neither a cut image nor a cut earlier good one.
  FileSlots& slots = system.slots;
  std::string partial_name = std::string(file_name) + ".partial";
  std::string partial_path = slots.files().HostPath(partial_name.c_str());
  std::string final_path = slots.files().HostPath(file_name);
  if (slots.Create(slot::kReader, partial_name.c_str(), 0) != 0) return 1;
  // Cleared first, so that a short write that sets no errno is reported as EIO and not with a
  // stale value.
  errno = 0;
  bool written = slots.Write(slot::kReader, &kImageMark, 1) == 1 &&
                 slots.Write(slot::kReader, program.text, kProgramTextSize) == kProgramTextSize &&
                 slots.Write(slot::kReader, table, sizeof table) == sizeof table &&
                 slots.Write(slot::kReader, count, sizeof count) == sizeof count;
  int error = written ? 0 : (errno != 0 ? errno : EIO);
  // Closing can bring out a write error that came late, so it counts as a failure too, but it does
  // not replace an earlier error.
  if (slots.Close(slot::kReader) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  // Renamed only after a clean close; until then a file already under the final name stays
  // untouched.
  if (error == 0 && std::rename(partial_path.c_str(), final_path.c_str()) != 0) error = errno;
  if (error == 0) return 0;
  std::remove(partial_path.c_str());
  // Restored last, because std::remove may change errno itself.
  errno = error;
  return 1;
}

}  // namespace peliotre
