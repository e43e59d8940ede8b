// PELIOTRE: a serial-line communication program for COM1 and COM2.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/command_line.h"
#include "core/host_session.h"

namespace {
constexpr const char* kRestartMark = "PELIOTRE_RESTARTED";
}  // namespace

int main(int argc, char** argv) {
  using namespace peliotre;
  CommandLine line;
  std::string error;
  if (!ParseCommandLine(argc, argv, &line, &error)) {
    std::fprintf(stderr, "peliotre: %s\nTry 'peliotre --help' for more information.\n", error.c_str());
    return 2;
  }
  if (line.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (line.version) {
    std::printf("peliotre %s\n", kVersionText);
    return 0;
  }
  // A RESET's new start: its start-up program may have gone on purpose.
  line.restarted = std::getenv(kRestartMark) != nullptr;
  unsetenv(kRestartMark);
  int result = RunHostSession(line);
  if (result == kRestartRequested) {
    // The same program with the same arguments, started afresh.
    setenv(kRestartMark, "1", 1);
    execv("/proc/self/exe", argv);
    std::perror("peliotre: cannot start again");
    return 1;
  }
  return result;
}
