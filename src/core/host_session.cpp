#include "core/host_session.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/line_settings_text.h"
#include "core/main_loop.h"
#include "core/startup.h"
#include "core/system.h"
#include "core/termination.h"
#include "screen/renderer.h"
#include "screen/character_map.h"
#include "script/program_tools.h"
#include "serial/uart.h"

namespace peliotre {
namespace {

// The host's drawing and ending, reached from the hooks of System.
struct HostScreen {
  TerminalRenderer renderer;
  bool drawing = false;
  std::string screen_dump;
  CellStore dump_cells;  // the screen as it stood when the exit began
  bool dump_taken = false;
};

// Every wait of the main thread draws the screen first, and carries out a
// termination signal that arrived.
class PresentingIdleWaiter final : public IdleWaiter {
 public:
  void Attach(System* system) { system_ = system; }
  void Wait(int timeout_ms) override {
    if (system_) {
      if (TerminationRequested()) FinishAndExit(*system_);
      if (system_->present) system_->present(*system_, true);
    }
    inner_.Wait(timeout_ms);
  }
  void Watch(int fd) override { inner_.Watch(fd); }
  void Unwatch(int fd) override { inner_.Unwatch(fd); }
  [[noreturn]] static void FinishAndExit(System& system);

 private:
  PollIdleWaiter inner_;
  System* system_ = nullptr;
};

HostScreen* host_screen = nullptr;

void Present(System& system, bool force) {
  if (host_screen && host_screen->drawing) host_screen->renderer.Render(system.screen.cells, force);
}

void TakeScreenDump(System& system) {
  if (!host_screen || host_screen->screen_dump.empty() || host_screen->dump_taken) return;
  host_screen->dump_cells = system.screen.cells;
  host_screen->dump_taken = true;
}

void FinishSession(System& system) {
  TakeScreenDump(system);
  RunExitSequence(system);
  Present(system, true);
  if (host_screen) {
    if (host_screen->drawing) host_screen->renderer.Close();
    host_screen->drawing = false;
    if (host_screen->dump_taken && !WriteScreenDump(host_screen->dump_cells, host_screen->screen_dump.c_str()))
      std::fprintf(stderr, "peliotre: cannot write the screen dump %s\n", host_screen->screen_dump.c_str());
  }
}

void PresentingIdleWaiter::FinishAndExit(System& system) {
  FinishSession(system);
  std::exit(0);
}

}  // namespace

int RunHostSession(const CommandLine& line) {
  if (!CommandTailFits(line.command_tail.c_str())) {
    std::fprintf(stderr, "peliotre: the program name is longer than %d characters\n", kProgramNameSize - 5);
    return 2;
  }
  bool keys_from_stdin = !line.headless || !isatty(STDIN_FILENO);
  SystemClock clock;
  DosFiles files;
  PosixChildRunner child;
  TerminalBell bell(!line.headless);
  HostKeyboard host_keyboard(STDIN_FILENO);
  ScriptedKeyboard no_keys;
  Keyboard& keyboard = keys_from_stdin ? static_cast<Keyboard&>(host_keyboard) : no_keys;
  PresentingIdleWaiter idle;
  Platform platform{clock, keyboard, bell, files, idle, child};
  auto system = std::make_unique<System>(platform);

  if (!line.check_program.empty()) return CheckProgramFile(*system, line.check_program.c_str());
  if (!line.compile_program.empty()) return CompileProgramFile(*system, line.compile_program.c_str());

  auto screen = std::make_unique<HostScreen>();
  screen->screen_dump = line.screen_dump;
  host_screen = screen.get();
  if (!line.headless) {
    if (!screen->renderer.Open()) {
      std::fprintf(stderr, "peliotre: no terminal to draw on; use --headless for unattended runs\n");
      return 1;
    }
    screen->drawing = true;
  }
  system->present = Present;
  idle.Attach(system.get());

  int termination_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  InstallTerminationHandlers(termination_fd);
  idle.Watch(termination_fd);
  if (keys_from_stdin) {
    host_keyboard.Start();
    idle.Watch(host_keyboard.WakeFd());
  }
  for (int port = 0; port < 2; ++port)
    if (!line.com_device[port].empty()) ConfigurePortDevice(*system, port, line.com_device[port].c_str());

  RunStartup(*system, line.command_tail.c_str(), ApplySettingsTextToBothPorts);
  RunMainLoop(*system);
  FinishSession(*system);
  host_keyboard.Stop();
  host_screen = nullptr;
  return 0;
}

}  // namespace peliotre
