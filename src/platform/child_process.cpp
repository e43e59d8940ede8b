#include "platform/child_process.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace peliotre {
namespace {

int DosErrorOf(int error) {
  switch (error) {
    case ENOENT: case ENOTDIR: return dos_error::kFileNotFound;
    case EACCES: case EPERM: return dos_error::kAccessDenied;
    case ENOMEM: case E2BIG: case EAGAIN: return dos_error::kNotEnoughMemory;
    default: return dos_error::kFormatInvalid;
  }
}

// The keyboard's interrupt keys belong to the child while it runs, as with
// system(): PELIOTRE itself must not end because the operator stopped a
// command with Ctrl+C.
struct InterruptKeysIgnored {
  InterruptKeysIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &interrupt);
    sigaction(SIGQUIT, &ignore, &quit);
  }
  ~InterruptKeysIgnored() {
    sigaction(SIGINT, &interrupt, nullptr);
    sigaction(SIGQUIT, &quit, nullptr);
  }
  struct sigaction interrupt {}, quit {};
};

[[noreturn]] void ExecInChild(const std::string& shell, bool has_command, const std::string& command, int report_fd) {
  // Ignored signals survive exec; the child gets the usual ones (PELIOTRE
  // ignores SIGPIPE, and the interrupt keys while it waits).
  signal(SIGPIPE, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  signal(SIGQUIT, SIG_DFL);
  if (has_command)
    execl(shell.c_str(), shell.c_str(), "-c", command.c_str(), static_cast<char*>(nullptr));
  else
    execl(shell.c_str(), shell.c_str(), static_cast<char*>(nullptr));
  int error = errno;
  [[maybe_unused]] ssize_t n = write(report_fd, &error, sizeof error);
  _exit(127);
}

}  // namespace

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
  // The exec's failure comes back through a pipe that a successful exec
  // closes: a child that starts and exits with 127 is not a missing shell.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -dos_error::kNotEnoughMemory;
  InterruptKeysIgnored keys;
  pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return -dos_error::kNotEnoughMemory;
  }
  if (child == 0) ExecInChild(shell, has_command, command, report[1]);
  close(report[1]);
  int exec_error = 0;
  ssize_t got;
  do {
    got = read(report[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -dos_error::kNotEnoughMemory;
  }
  if (got == static_cast<ssize_t>(sizeof exec_error)) return -DosErrorOf(exec_error);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 255;
}

}  // namespace peliotre
