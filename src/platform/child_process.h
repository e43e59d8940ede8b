#pragma once
// Starting the command interpreter as a child program (DOS load and execute).
#include <cstdint>
#include <string>

namespace peliotre {

// The steps of lending the host terminal to a child program.
enum class TerminalHandOver : uint8_t {
  kToChild,  // cooked mode, cursor shown, keyboard reader paused
  kKeyWait,  // the child ended: the key-wait prompt under its output, keys readable
  kBack,     // raw mode again and the screen drawn anew
};

// DOS error codes of a load and execute that did not start the child.
namespace dos_error {
inline constexpr int kFileNotFound = 2;
inline constexpr int kAccessDenied = 5;
inline constexpr int kNotEnoughMemory = 8;
inline constexpr int kFormatInvalid = 11;
}  // namespace dos_error

class ChildRunner {
 public:
  virtual ~ChildRunner() = default;
  // Runs the interpreter at shell_path with the DOS command tail (empty: an
  // interactive shell; "/C command": that command). Result: the child's exit
  // code (DOS function 4Dh), or minus the DOS error code when the
  // interpreter could not be started.
  virtual int Run(const std::string& shell_path, const std::string& tail) = 0;
};

class PosixChildRunner final : public ChildRunner {
 public:
  int Run(const std::string& shell_path, const std::string& tail) override;
};

// The host shell that stands for a DOS interpreter path.
std::string HostShellFor(const std::string& dos_path);

}  // namespace peliotre
