#pragma once
// The test platform: a clock the test advances, scripted keys, a counting
// speaker and a private directory as the DOS current directory.
#include <functional>
#include <memory>
#include <string>

#include "core/system.h"

namespace peliotre::testing {

class RecordingChildRunner final : public ChildRunner {
 public:
  int Run(const std::string& shell_path, const std::string& tail) override {
    last_shell = shell_path;
    last_tail = tail;
    ++runs;
    if (on_run) on_run();
    return exit_code;
  }
  std::function<void()> on_run;  // what a test looks at while the child runs
  std::string last_shell, last_tail;
  int runs = 0;
  int exit_code = 0;
};

// A fresh temporary directory, removed with everything in it at the end.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& content) const;
  std::string Read(const std::string& name) const;

 private:
  std::string path_;
};

struct TestPlatform {
  TestPlatform();
  TempDirectory directory;
  TestClock clock;
  ScriptedKeyboard keyboard;
  CountingSpeaker speaker;
  DosFiles files;
  ClockIdleWaiter idle;
  RecordingChildRunner child;
  Platform platform;
};

// A System on the test platform.
struct TestSystem {
  TestPlatform host;
  std::unique_ptr<System> system = std::make_unique<System>(host.platform);
  System& operator*() { return *system; }
  System* operator->() { return system.get(); }
};

}  // namespace peliotre::testing
