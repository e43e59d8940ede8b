#include "core/command_line.h"

#include <cstring>

namespace peliotre {

const char* UsageText() {
  return "Usage: peliotre [OPTION]... [PROGRAM]...\n"
         "Serial-line terminal for COM1 and COM2 with a script language.\n"
         "\n"
         "PROGRAM words name the start-up program: blanks are removed and \".PRG\" is\n"
         "appended; without them AUTOEXEC.PRG is started when it exists.\n"
         "\n"
         "  --com1 DEV          device of COM1: a tty path, 'loopback' or 'none'\n"
         "                      (default $PELIOTRE_COM1, else /dev/ttyS0)\n"
         "  --com2 DEV          device of COM2 (default $PELIOTRE_COM2, else /dev/ttyS1)\n"
         "  --headless          no screen; keys are read from stdin when it is not a terminal\n"
         "  --screen-dump FILE  write the 25 screen rows as UTF-8 text to FILE at exit\n"
         "  --check NAME        check the program NAME.PRG and exit (0 sound, 1 not)\n"
         "  --compile NAME      write the ready-made image of NAME.PRG and exit\n"
         "  --help              show this help and exit\n"
         "  --version           show the version and exit\n"
         "\n"
         "SIGTERM, SIGHUP and SIGINT end PELIOTRE in order.\n";
}

bool ParseCommandLine(int argc, const char* const* argv, CommandLine* line, std::string* error) {
  std::string tail;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    auto value = [&](std::string* target) {
      if (i + 1 >= argc) {
        *error = std::string("option ") + word + " needs a value";
        return false;
      }
      *target = argv[++i];
      return true;
    };
    if (!options_ended && word[0] == '-' && word[1] == '-') {
      if (std::strcmp(word, "--") == 0) {
        options_ended = true;
      } else if (std::strcmp(word, "--com1") == 0) {
        if (!value(&line->com_device[0])) return false;
      } else if (std::strcmp(word, "--com2") == 0) {
        if (!value(&line->com_device[1])) return false;
      } else if (std::strcmp(word, "--headless") == 0) {
        line->headless = true;
      } else if (std::strcmp(word, "--screen-dump") == 0) {
        if (!value(&line->screen_dump)) return false;
      } else if (std::strcmp(word, "--check") == 0) {
        if (!value(&line->check_program)) return false;
      } else if (std::strcmp(word, "--compile") == 0) {
        if (!value(&line->compile_program)) return false;
      } else if (std::strcmp(word, "--help") == 0) {
        line->help = true;
      } else if (std::strcmp(word, "--version") == 0) {
        line->version = true;
      } else {
        *error = std::string("unknown option ") + word;
        return false;
      }
      continue;
    }
    if (!tail.empty()) tail += ' ';
    tail += word;
  }
  line->command_tail = tail + "\r";
  return true;
}

}  // namespace peliotre
