/*
 * Saves what a stopping program leaves behind: the stop's details go into the run record, its
 * memories into a second copy. A stop or failed load first stores the message and program file
 * name, then looks up the source line, which is read again from that file by counting carriage
 * returns. The declaration walk works on the loaded program store instead, and the search by name
 * is built on it.
 */
#include "script/program_stop.h"

#include <cstdio>
#include <cstring>

#include "common/text_ops.h"
#include "core/system.h"
#include "script/command_table.h"
#include "script/parsing.h"
#include "serial/line_notice.h"

namespace peliotre {
namespace {

// The line's text without its line feeds and control bytes, cut to size.
void CopyPrintable(const char* line, unsigned length, char* text, unsigned size) {
  // Lines are split at the CR, so the LF of the previous line end comes first here and is skipped;
  // a later control byte becomes a space. One place is kept for the 0 byte, so size must be at
  // least 1.
  unsigned n = 0;
  for (unsigned i = 0; i < length && n + 1 < size; ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == '\n' && n == 0) continue;
    text[n++] = c < 0x20 ? ' ' : static_cast<char>(c);
  }
  text[n] = 0;
}

void KeepMemories(System& system) {
  system.script.memories_at_stop = system.script.memories;
  system.script.memories_kept = true;
}

void SayStopOffScreen(System& system, const char* what) {
  RunRecord& run = system.run;
  char text[400];
  if (run.stop_source_line != 0 && run.stop_source[0] != 0)
    std::snprintf(text, sizeof text, "%s %s at line %u: %s", run.stop_file, what, run.stop_source_line,
                  run.stop_source);
  else if (run.stop_source_line != 0)
    std::snprintf(text, sizeof text, "%s %s at line %u", run.stop_file, what, run.stop_source_line);
  else
    std::snprintf(text, sizeof text, "%s %s", run.stop_file, what);
  EchoNoticeOffScreen(system, text);
}

}  // namespace

bool SourceLineText(System& system, const char* file, unsigned line_number, char* text, unsigned size) {
  if (line_number == 0) return false;
  DosFiles& files = system.platform.files;
  int handle = files.Open(file, 0);
  if (handle < 0) return false;
  char block[1024];
  char line[256];
  unsigned length = 0, number = 1;
  bool found = false, first = true, ended = false;
  long n;
  while (!found && !ended && (n = files.Read(handle, block, sizeof block)) > 0) {
    if (first && static_cast<uint8_t>(block[0]) == kImageMark) break;  // no source in an image
    first = false;
    for (long k = 0; k < n && !found && !ended; ++k) {
      char c = block[k];
      if (c == '\r' || c == 0x1A) {
        if (number == line_number) {
          CopyPrintable(line, length, text, size);
          found = true;
        }
        length = 0;
        ++number;
        ended = c == 0x1A;
      } else if (length < sizeof line) {
        // Characters past the 256th are dropped, but the CR is still seen, so the numbering holds.
        line[length++] = c;
      }
    }
  }
  files.Close(handle);
  return found;
}

namespace {

// The source line of a stored line: known where a text load noted it, and
// taken from the file, which a ready-made image has not.
void RecordSourceLine(System& system, unsigned source_line) {
  RunRecord& run = system.run;
  // Cleared first, because a failed lookup writes nothing and would leave an earlier stop's line
  // standing.
  run.stop_source_line = 0;
  run.stop_source[0] = 0;
  if (SourceLineText(system, run.stop_file, source_line, run.stop_source, sizeof run.stop_source))
    run.stop_source_line = static_cast<uint16_t>(source_line);
}

}  // namespace

void RecordProgramStop(System& system, ProgramStop kind, const char* message, bool at_command) {
  RunRecord& run = system.run;
  run.program_stop = kind;
  std::snprintf(run.stop_message, sizeof run.stop_message, "%s", message);
  // Must precede the source line lookup, which opens the file by this recorded name.
  std::snprintf(run.stop_file, sizeof run.stop_file, "%s", system.script.loader.program_file_name);
  run.stop_line_known = at_command;
  run.stop_command = system.script.state.program_counter;
  unsigned command = system.script.state.program_counter;
  if (at_command && command < kLineTableSize)
    RecordSourceLine(system, system.script.loader.command_lines[command]);
  else
    RecordSourceLine(system, 0);
  KeepMemories(system);
  if (kind == ProgramStop::kError) SayStopOffScreen(system, message);
}

void RecordLoadFailure(System& system, const char* message, unsigned source_line) {
  RunRecord& run = system.run;
  run.program_stop = ProgramStop::kLoadFailed;
  std::snprintf(run.stop_message, sizeof run.stop_message, "%s", message);
  std::snprintf(run.stop_file, sizeof run.stop_file, "%s", system.script.loader.program_file_name);
  run.stop_line_known = false;
  RecordSourceLine(system, source_line);
  // A copy from an earlier stop is not erased, only marked as not kept.
  system.script.memories_kept = false;
  SayStopOffScreen(system, message);
}

void KeepRunningProgramMemories(System& system) {
  if (system.options.program_running) KeepMemories(system);
}

void ForEachDeclaredMemory(const System& system, void (*visit)(void* context, const DeclaredMemory& memory),
                           void* context) {
  const ProgramStore& program = system.script.program;
  for (unsigned line = 0; line < program.command_count && line < kLineTableSize; ++line) {
    unsigned at = program.line_table[line];
    uint8_t code = ArgumentByte(system, at);
    if (code != command::MEM && code != command::WMEM) continue;
    DeclaredMemory memory{};
    memory.numeric = code == command::MEM;
    // The DeclarationNumber follows the code byte and counts from 1: MEM 1..192 becomes index
    // 0..191, WMEM 1..128 becomes 0..127. Lines with other numbers are passed over.
    uint8_t number = ArgumentByte(system, at + 1);
    unsigned limit = memory.numeric ? kNumericMemoryCount : kStringMemoryCount;
    if (number < 1 || number > limit) continue;
    memory.index = static_cast<uint8_t>(number - 1);
    CopyDeclaredName(system, at, reinterpret_cast<uint8_t*>(memory.name), sizeof memory.name - 1);
    // The visitor is handed a local variable, so it must copy whatever it wants to keep.
    visit(context, memory);
  }
}

int DeclaredNumericMemory(const System& system, const char* name) {
  // The visitor is a plain function pointer and cannot capture, so name and result travel through
  // the context. The walk does not stop at a match; testing found < 0 lets the first of duplicate
  // names win.
  struct Search {
    const char* name;
    int found;
  } search{name, -1};
  ForEachDeclaredMemory(
      system,
      [](void* context, const DeclaredMemory& memory) {
        auto& s = *static_cast<Search*>(context);
        if (memory.numeric && s.found < 0 &&
            StringsEqual(reinterpret_cast<const uint8_t*>(memory.name), reinterpret_cast<const uint8_t*>(s.name)) == 0)
          s.found = memory.index;
      },
      &search);
  return search.found;
}

}  // namespace peliotre
