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

// Connects a test's System as far as the test program links: the whole
// system's hooks (ConnectSubsystems) where the test links core, the log
// writer's alone below it. Each test program links one of the two.
void ConnectTestSystem(System& system);

// A System on the test platform, connected as the host connects it.
struct TestSystem {
  TestPlatform host;
  std::unique_ptr<System> system = MakeConnected(host.platform);
  static std::unique_ptr<System> MakeConnected(Platform& platform) {
    auto made = std::make_unique<System>(platform);
    ConnectTestSystem(*made);
    return made;
  }
  System& operator*() { return *system; }
  System* operator->() { return system.get(); }
};

}  // namespace peliotre::testing
