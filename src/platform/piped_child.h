#pragma once
// A program run through the host shell with its standard input, output and
// error on pipes, for handing a line to an external transfer program (sz,
// rz, kermit): the caller relays the pipes, and may end it early.
#include <string>

#include <sys/types.h>

namespace peliotre {

class PipedChild {
 public:
  PipedChild() = default;
  ~PipedChild();
  PipedChild(const PipedChild&) = delete;
  PipedChild& operator=(const PipedChild&) = delete;

  // /bin/sh -c command in directory (empty: PELIOTRE's own), in a process
  // group of its own; every pipe end non-blocking. false with the reason.
  bool Start(const std::string& command, const std::string& directory, std::string* error);
  int input_fd() const { return input_; }    // write: the program's stdin
  int output_fd() const { return output_; }  // read: its stdout
  int error_fd() const { return error_; }    // read: its stderr
  void CloseInput();
  void CloseOutput();
  void CloseError();
  // SIGTERM to its process group (SIGKILL when asked again).
  void Terminate();
  // Whether it ended (reaped); *status its exit status, or 128 + the signal.
  bool Ended(int* status);

 private:
  pid_t pid_ = -1;
  int input_ = -1, output_ = -1, error_ = -1;
  int terminate_requests_ = 0;
  bool reaped_ = false;
  int status_ = 0;
};

}  // namespace peliotre
