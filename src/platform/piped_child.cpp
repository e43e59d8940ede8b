/*
 * Runs a shell command in a child process and gives the parent non-blocking pipe ends for its
 * three standard streams. A successful Start sets pid_ and the descriptors; the caller then relays
 * bytes and polls Ended, which reaps the child without blocking and keeps its status for later
 * calls. Signals go out only while the child is unreaped, because the system may give a reaped pid
 * to another process.
 */
#include "platform/piped_child.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace peliotre {
namespace {

void CloseFd(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

}  // namespace

PipedChild::~PipedChild() {
  CloseInput();
  CloseOutput();
  CloseError();
  if (pid_ > 0 && !reaped_) {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool PipedChild::Start(const std::string& command, const std::string& directory, std::string* error) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  if (pipe2(out, O_CLOEXEC) != 0) {
    *error = std::strerror(errno);
    ::close(in[0]);
    ::close(in[1]);
    return false;
  }
  if (pipe2(err, O_CLOEXEC) != 0) {
    *error = std::strerror(errno);
    for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
    return false;
  }
  pid_t child = fork();
  if (child < 0) {
    *error = std::strerror(errno);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    return false;
  }
  if (child == 0) {
    setpgid(0, 0);
    // dup2 makes copies without close-on-exec, so the streams survive execl while the original
    // pipe ends close there.
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    // An ignored signal stays ignored across exec, so the defaults are restored first.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    if (!directory.empty() && chdir(directory.c_str()) != 0) {
      const char* text = "cannot enter the directory\n";
      [[maybe_unused]] ssize_t n = write(STDERR_FILENO, text, std::strlen(text));
      _exit(126);
    }
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(child, child);  // also here: whichever runs first
  pid_ = child;
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  input_ = in[1];
  output_ = out[0];
  error_ = err[0];
  for (int fd : {input_, output_, error_}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return true;
}

void PipedChild::CloseInput() { CloseFd(&input_); }
void PipedChild::CloseOutput() { CloseFd(&output_); }
void PipedChild::CloseError() { CloseFd(&error_); }

void PipedChild::Terminate() {
  if (pid_ <= 0 || reaped_) return;
  // The first request makes the count 1 and sends SIGTERM; the second makes it 2 and sends
  // SIGKILL.
  kill(-pid_, ++terminate_requests_ > 1 ? SIGKILL : SIGTERM);
}

bool PipedChild::Ended(int* status) {
  if (pid_ <= 0) return true;
  if (!reaped_) {
    int raw = 0;
    pid_t got = waitpid(pid_, &raw, WNOHANG);
    if (got != pid_) return false;
    reaped_ = true;
    // A child killed by signal 15 reports 143.
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
  }
  *status = status_;
  return true;
}

}  // namespace peliotre
