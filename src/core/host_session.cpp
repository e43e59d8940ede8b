#include "core/host_session.h"

#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/termination.h"
#include "core/command_line.h"
#include "core/main_loop.h"
#include "core/startup.h"
#include "core/status_line.h"
#include "core/system.h"
#include "screen/character_map.h"
#include "screen/renderer.h"
#include "script/program_tools.h"
#include "serial/line_settings_text.h"
#include "serial/uart.h"

namespace peliotre {
namespace {

// The host's drawing and ending, reached from the hooks of System.
struct HostScreen {
  TerminalRenderer renderer;
  HostKeyboard* keyboard = nullptr;  // paused while a child reads the terminal
  bool drawing = false;
  // The terminal's mode before the key wait after a child took echo away.
  termios before_key_wait {};
  bool in_key_wait = false;
  std::string screen_dump;
  CellStore dump_cells;  // the screen as it stood when the exit began
  bool dump_taken = false;
};

HostScreen& HostOf(System& system) { return *static_cast<HostScreen*>(system.host_context); }

void Present(System& system, bool force) {
  HostScreen& host = HostOf(system);
  if (host.drawing) host.renderer.Render(system.screen.cells, force);
}

void EndKeyWait(HostScreen& host) {
  if (!host.in_key_wait) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &host.before_key_wait);
  host.in_key_wait = false;
}

// The dump is written beside its name and renamed into place, so that a
// reader never finds it half written. false: reported on stderr.
bool WriteWholeScreenDump(const CellStore& cells, const std::string& path) {
  std::string partial = path + ".partial";
  errno = 0;
  if (WriteScreenDump(cells, partial.c_str()) && std::rename(partial.c_str(), path.c_str()) == 0) return true;
  int error = errno != 0 ? errno : EIO;
  std::remove(partial.c_str());
  std::fprintf(stderr, "peliotre: cannot write the screen dump %s: %s\n", path.c_str(), std::strerror(error));
  return false;
}

// Returns the process's exit status: 1 when the screen dump failed.
int FinishSession(System& system) {
  HostScreen& host = HostOf(system);
  EndKeyWait(host);
  if (!host.screen_dump.empty() && !host.dump_taken) {
    host.dump_cells = system.screen.cells;
    host.dump_taken = true;
  }
  RunExitSequence(system);
  Present(system, true);
  bool was_drawing = host.drawing;
  if (host.drawing) host.renderer.Close();
  host.drawing = false;
  // The restored terminal says that PELIOTRE ended, above the shell's prompt.
  if (was_drawing) std::printf(" END  of %s\n", kVersionText);
  std::fflush(stdout);
  if (host.dump_taken && !WriteWholeScreenDump(host.dump_cells, host.screen_dump)) return 1;
  return 0;
}

// A child program gets the terminal as a shell would hand it over; the key
// wait after it shows its prompt under the child's output and reads one key
// without echo; then the screen is drawn anew.
void HandTerminal(System& system, TerminalHandOver step) {
  HostScreen& host = HostOf(system);
  switch (step) {
    case TerminalHandOver::kToChild:
      if (host.drawing) host.renderer.Suspend();
      if (host.keyboard) host.keyboard->Pause();
      break;
    case TerminalHandOver::kKeyWait:
      if (host.drawing) {
        std::fputs(kKeyWaitPrompt, stdout);
        std::fflush(stdout);
        if (tcgetattr(STDIN_FILENO, &host.before_key_wait) == 0) {
          host.in_key_wait = true;
          termios mode = host.before_key_wait;
          mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
          mode.c_cc[VMIN] = 1;
          mode.c_cc[VTIME] = 0;
          tcsetattr(STDIN_FILENO, TCSANOW, &mode);
        }
      }
      if (host.keyboard) host.keyboard->Resume();
      break;
    case TerminalHandOver::kBack:
      EndKeyWait(host);
      if (host.keyboard) host.keyboard->Resume();
      if (host.drawing) {
        host.renderer.Resume();
        host.renderer.Render(system.screen.cells, true);
      }
      break;
  }
}

// A termination signal seen by a loop deep inside a dialog or an upload.
void ExitOnTermination(System& system) { std::exit(FinishSession(system)); }

// Every wait of the main thread draws the screen first, and carries out a
// termination signal that arrived.
class PresentingIdleWaiter final : public IdleWaiter {
 public:
  void Attach(System* system) { system_ = system; }
  void Wait(int timeout_ms) override {
    if (system_) {
      StopForTermination(*system_);
      // A frame put off by the frame rate sets the time-out, so the last
      // change is drawn within one frame time; with none owed the wait has
      // no time-out of its own.
      Present(*system_, false);
      int frame_ms = HostOf(*system_).renderer.FrameDueInMs();
      if (frame_ms >= 0 && (timeout_ms < 0 || frame_ms < timeout_ms)) timeout_ms = frame_ms;
      inner_.Wait(timeout_ms);
      if (frame_ms >= 0) Present(*system_, false);
      return;
    }
    inner_.Wait(timeout_ms);
  }
  void Watch(int fd) override { inner_.Watch(fd); }
  void Unwatch(int fd) override { inner_.Unwatch(fd); }

 private:
  PollIdleWaiter inner_;
  System* system_ = nullptr;
};

}  // namespace

int RunHostSession(const CommandLine& line) {
  if (!CommandTailFits(line.command_tail.c_str())) {
    std::fprintf(stderr, "peliotre: the program name is longer than %d characters\n", kProgramNameSize - 5);
    return 2;
  }
  // The short pauses of the clock (line pacing, ticks) should end when they
  // are due: the kernel's default timer slack would add up to 50 us to each.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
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
  ConnectSubsystems(*system);

  if (!line.check_program.empty()) return CheckProgramFile(*system, line.check_program.c_str());
  if (!line.compile_program.empty()) return CompileProgramFile(*system, line.compile_program.c_str());

  auto screen = std::make_unique<HostScreen>();
  screen->screen_dump = line.screen_dump;
  system->host_context = screen.get();
  system->headless = line.headless;
  if (!line.headless) {
    if (!screen->renderer.Open()) {
      const char* term = std::getenv("TERM");
      std::fprintf(stderr,
                   "peliotre: no terminal to draw on (standard input and output must be a terminal that can "
                   "place the cursor; TERM=%s); use --headless for unattended runs\n",
                   term ? term : "");
      return 1;
    }
    screen->drawing = true;
    screen->renderer.SetStatusSource(ComposeStatusLine, system.get());
    screen->renderer.AddTerminfoKeys(host_keyboard);
  }
  system->present = Present;
  system->hand_terminal = HandTerminal;
  if (keys_from_stdin) screen->keyboard = &host_keyboard;
  idle.Attach(system.get());
  SetOrderlyExit(ExitOnTermination);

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
  int status = FinishSession(*system);
  host_keyboard.Stop();
  if (system->restart_requested && status == 0) return kRestartRequested;
  return status;
}

}  // namespace peliotre
