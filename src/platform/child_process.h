#pragma once
// Starting the command interpreter as a child program (DOS load and execute).
#include <string>

namespace peliotre {

class ChildRunner {
 public:
  virtual ~ChildRunner() = default;
  // Runs the interpreter at shell_path with the DOS command tail (empty: an
  // interactive shell; "/C command": that command). Result: the child's exit
  // code (DOS function 4Dh), or -1 when it could not be started.
  virtual int Run(const std::string& shell_path, const std::string& tail) = 0;
};

class PosixChildRunner final : public ChildRunner {
 public:
  int Run(const std::string& shell_path, const std::string& tail) override;
};

// The host shell that stands for a DOS interpreter path.
std::string HostShellFor(const std::string& dos_path);

}  // namespace peliotre
