#include "script/program_tools.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/system.h"
#include "script/loader.h"
#include "script/messages.h"

namespace peliotre {

namespace {

// The reason a program file cannot be read, for the message on stderr.
std::string UnreadableReason(DosFiles& files, const char* file_name, int open_error) {
  if (files.Exists(file_name) && !files.IsRegularFile(file_name)) return "not a regular file";
  return std::strerror(open_error != 0 ? open_error : ENOENT);
}

// Program files are DOS text: a file without a single CR is almost always
// one saved with Linux line ends. Returns whether the hint was given.
bool HintWhenNoCarriageReturn(DosFiles& files, const char* file_name) {
  std::FILE* file = std::fopen(files.HostPath(file_name).c_str(), "rb");
  if (!file) return false;
  bool any_byte = false, carriage_return = false;
  for (int c; !carriage_return && (c = std::fgetc(file)) != EOF;) {
    any_byte = true;
    carriage_return = c == '\r';
  }
  std::fclose(file);
  if (!any_byte || carriage_return) return false;
  std::fprintf(stderr,
               "peliotre: %s has no CR line ends: program files need CR LF line ends "
               "(examples/LOOP.PRG is the template)\n",
               file_name);
  return true;
}

// The text of a source line (counted from 1), without its line end.
std::string SourceLine(DosFiles& files, const char* file_name, unsigned number) {
  std::FILE* file = std::fopen(files.HostPath(file_name).c_str(), "rb");
  if (!file) return "";
  std::string text;
  unsigned line = 1;
  for (int c; line <= number && (c = std::fgetc(file)) != EOF && c != 0x1A;) {
    if (c == '\r') {
      ++line;
    } else if (line == number && c != '\n') {
      text += static_cast<char>(c);
    }
  }
  std::fclose(file);
  return text;
}

// Why the loader refused the program, on stderr: the file, the line and
// its text where the fault has one.
void ReportFault(System& system, const char* file_name) {
  const LoaderState& loader = system.script.loader;
  if (loader.fault_reason[0] == 0) return;
  if (loader.fault_line == 0) {
    std::fprintf(stderr, "peliotre: %s: %s\n", file_name, loader.fault_reason);
    return;
  }
  std::string text = SourceLine(system.slots.files(), file_name, loader.fault_line);
  std::fprintf(stderr, "peliotre: %s:%u: %s\n  %u | %s\n", file_name, static_cast<unsigned>(loader.fault_line),
               loader.fault_reason, static_cast<unsigned>(loader.fault_line), text.c_str());
}

// Loads NAME.PRG as the checker does: every message, no window, no key
// wait, nothing started. Messages go to the stream as plain text; a file
// that cannot be read is reported on stderr with the reason.
uint8_t LoadForTool(System& system, const std::string& base, std::FILE* out) {
  Script& script = system.script;
  char file_name[sizeof script.loader.program_file_name];
  std::snprintf(file_name, sizeof file_name, "%s.PRG", base.c_str());
  errno = 0;
  if (system.slots.OpenRegularFile(slot::kReader, file_name) != 0) {
    std::string reason = UnreadableReason(system.slots.files(), file_name, errno);
    std::fprintf(stderr, "peliotre: %s: %s\n", file_name, reason.c_str());
    return 1;
  }
  MessageSink previous = script.sink;
  script.sink = MessageSink{PlainTextWriter, out};
  script.loader.quiet_tool = true;
  script.loader.keep_data = false;
  script.loader.mode = LoadMode::kNormal;
  uint8_t result = LoadProgram(system);
  script.loader.quiet_tool = false;
  script.sink = previous;
  // Without CR line ends the hint is the reason.
  if (!HintWhenNoCarriageReturn(system.slots.files(), file_name) && result != 0) ReportFault(system, file_name);
  return result;
}

}  // namespace

int CheckProgramFile(System& system, const char* name) {
  return LoadForTool(system, ProgramBaseName(name), stdout) == 0 ? 0 : 1;
}

int CompileProgramFile(System& system, const char* name) {
  std::string base = ProgramBaseName(name);
  // The loader's messages matter here only when the program is refused.
  std::FILE* messages = std::tmpfile();
  uint8_t result = LoadForTool(system, base, messages != nullptr ? messages : stderr);
  if (result != 0 && messages != nullptr) {
    std::rewind(messages);
    int c;
    while ((c = std::fgetc(messages)) != EOF) std::fputc(c, stdout);
  }
  if (messages != nullptr) std::fclose(messages);
  if (result != 0) return 1;
  char image_name[sizeof system.script.loader.program_file_name];
  std::snprintf(image_name, sizeof image_name, "%s.IMG", base.c_str());
  errno = 0;
  if (WriteProgramImage(system, image_name) != 0) {
    std::fprintf(stderr, "peliotre: cannot write %s: %s\n", image_name, std::strerror(errno != 0 ? errno : EIO));
    return 1;
  }
  return 0;
}

std::string ProgramBaseName(const std::string& name) {
  std::string base;
  for (char c : name)
    if (c != ' ') base += c;
  if (base.size() > 4) {
    std::string extension = base.substr(base.size() - 4);
    for (char& c : extension) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (extension == ".PRG") base.resize(base.size() - 4);
  }
  return base;
}

}  // namespace peliotre
