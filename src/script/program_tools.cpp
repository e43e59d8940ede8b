#include "script/program_tools.h"

#include <cstdio>
#include <cstring>

#include "core/system.h"
#include "script/loader.h"
#include "script/messages.h"

namespace peliotre {

namespace {

// Loads NAME.PRG as the checker does: every message, no window, no key
// wait, nothing started. Messages go to the stream as plain text.
uint8_t LoadForTool(System& system, const char* name, std::FILE* out) {
  Script& script = system.script;
  char file_name[sizeof script.loader.program_file_name];
  std::snprintf(file_name, sizeof file_name, "%s.PRG", name);
  MessageSink previous = script.sink;
  script.sink = MessageSink{PlainTextWriter, out};
  uint8_t result = 1;
  if (system.slots.Open(slot::kReader, file_name, 0) != 0) {
    Say(system, "\r\n\x1b[41m Error in operation of file\r\n");
  } else {
    script.loader.quiet_tool = true;
    script.loader.keep_data = false;
    script.loader.mode = LoadMode::kNormal;
    result = LoadProgram(system);
    script.loader.quiet_tool = false;
  }
  script.sink = previous;
  return result;
}

}  // namespace

int CheckProgramFile(System& system, const char* name) { return LoadForTool(system, name, stdout) == 0 ? 0 : 1; }

int CompileProgramFile(System& system, const char* name) {
  // The loader's messages matter here only when the program is refused.
  std::FILE* messages = std::tmpfile();
  uint8_t result = LoadForTool(system, name, messages != nullptr ? messages : stderr);
  if (result != 0 && messages != nullptr) {
    std::rewind(messages);
    int c;
    while ((c = std::fgetc(messages)) != EOF) std::fputc(c, stdout);
  }
  if (messages != nullptr) std::fclose(messages);
  if (result != 0) return 1;
  char image_name[sizeof system.script.loader.program_file_name];
  std::snprintf(image_name, sizeof image_name, "%s.IMG", name);
  if (WriteProgramImage(system, image_name) != 0) {
    std::printf(" Error in operation of file\n");
    return 1;
  }
  return 0;
}

}  // namespace peliotre
