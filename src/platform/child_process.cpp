#include "platform/child_process.h"

#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace peliotre {

std::string HostShellFor(const std::string& dos_path) {
  if (dos_path.empty() || strcasecmp(dos_path.c_str(), "C:\\COMMAND.COM") == 0) {
    const char* shell = std::getenv("SHELL");
    return (shell && *shell) ? shell : "/bin/sh";
  }
  return dos_path;
}

int PosixChildRunner::Run(const std::string& shell_path, const std::string& tail) {
  std::string shell = HostShellFor(shell_path);
  std::string command;
  size_t start = tail.find_first_not_of(' ');
  bool has_command = start != std::string::npos && tail.size() >= start + 2 && tail[start] == '/' &&
                     (tail[start + 1] == 'C' || tail[start + 1] == 'c');
  if (has_command) command = tail.substr(start + 2);
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    // PELIOTRE ignores SIGPIPE for itself, and an ignored signal survives
    // exec: the child's pipelines would fail with write errors instead of
    // ending quietly when their reader stops.
    signal(SIGPIPE, SIG_DFL);
    if (has_command)
      execl(shell.c_str(), shell.c_str(), "-c", command.c_str(), static_cast<char*>(nullptr));
    else
      execl(shell.c_str(), shell.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
  return 255;
}

}  // namespace peliotre
