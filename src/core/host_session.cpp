#include "core/host_session.h"

#include <fcntl.h>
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
#include "core/run_end.h"
#include "core/startup.h"
#include "core/status_line.h"
#include "core/system.h"
#include "platform/port_names.h"
#include "platform/replay_device.h"
#include "screen/character_map.h"
#include "screen/renderer.h"
#include "script/program_stop.h"
#include "script/program_tools.h"
#include "serial/line_notice.h"
#include "serial/line_settings_text.h"
#include "serial/recording.h"
#include "serial/timestamps.h"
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
  const CommandLine* line = nullptr;  // --exit-status, --failure-report
};

HostScreen& HostOf(System& system) { return *static_cast<HostScreen*>(system.host_context); }

void Present(System& system, bool force) {
  HostScreen& host = HostOf(system);
  if (host.drawing) host.renderer.Render(system.screen.cover ? *system.screen.cover : system.screen.cells, force);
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

// Returns the process's exit status (run_end.h); a failed screen dump turns
// a 0 into 1.
int FinishSession(System& system) {
  HostScreen& host = HostOf(system);
  EndKeyWait(host);
  if (!host.dump_taken) {
    host.dump_cells = system.screen.cells;
    host.dump_taken = true;
  }
  // What the run leaves is taken before the exit sequence clears it.
  RecordPortsStillGone(system);
  KeepRunningProgramMemories(system);
  RunExitSequence(system);
  FinishRecording(system);
  Present(system, true);
  bool was_drawing = host.drawing;
  if (host.drawing) host.renderer.Close();
  host.drawing = false;
  // The restored terminal says that PELIOTRE ended, above the shell's prompt.
  if (was_drawing) std::printf(" END  of %s\n", kVersionText);
  std::fflush(stdout);
  RunEnd end = DecideRunEnd(system, *host.line);
  if (end.status >= exit_status::kSignalBase) EchoNoticeOffScreen(system, end.reason.c_str());
  if (!host.line->failure_report.empty() && FailureReportDue(system, end))
    WriteFailureReport(system, host.dump_cells, end, host.line->failure_report);
  if (!host.screen_dump.empty() && !WriteWholeScreenDump(host.dump_cells, host.screen_dump) && end.status == 0)
    return 1;
  return end.status;
}

// A start-up program named on the command line must be there and readable:
// a typo fails the run at once instead of running it without its program.
bool StartupProgramReadable(DosFiles& files, const char* tail) {
  char name[kProgramNameSize];
  if (!NamedStartupProgram(tail, name)) return true;
  std::string path = files.HostPath(name);
  const char* reason = nullptr;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) reason = std::strerror(errno);
  if (fd >= 0) close(fd);
  if (!reason && !files.IsRegularFile(name)) reason = "not a regular file";
  if (!reason) return true;
  std::fprintf(stderr, "peliotre: the start-up program %s: %s\n", name, reason);
  return false;
}

EndRule EndRuleOf(const CommandLine& line) {
  if (line.exit_when_done) return EndRule::kWhenIdle;
  if (line.headless && !line.keep_running) return EndRule::kWhenIdleAndNoKeys;
  return EndRule::kNever;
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
      WaitReadingInputs(timeout_ms);
      if (frame_ms >= 0) Present(*system_, false);
      return;
    }
    inner_.Wait(timeout_ms);
  }
  void Watch(int fd) override { inner_.Watch(fd); }
  void Unwatch(int fd) override { inner_.Unwatch(fd); }
  void WatchInput(int fd) override { inner_.WatchInput(fd); }
  void UnwatchInput(int fd) override { inner_.UnwatchInput(fd); }
  short InputEvents(int fd) const override { return inner_.InputEvents(fd); }

 private:
  // The sleep watches the terminal and the ports' devices too and reads
  // what comes itself, so that a key or a received byte is read by the
  // thread that acts on it.
  void WaitReadingInputs(int timeout_ms) {
    HostKeyboard* keyboard = HostOf(*system_).keyboard;
    bool keys_lent = keyboard && keyboard->LendInput();
    if (keys_lent) inner_.WatchInput(keyboard->InputFd());
    LendPortsToIdleWait(*system_);
    inner_.Wait(timeout_ms);
    ReadLentPorts(*system_);
    ReturnLentPorts(*system_);
    if (!keys_lent) return;
    if (inner_.InputEvents(keyboard->InputFd()) != 0) keyboard->ReadLentInput();
    inner_.UnwatchInput(keyboard->InputFd());
    keyboard->ReturnInput();
  }

  PollIdleWaiter inner_;
  System* system_ = nullptr;
};

// A recording to play back is read whole at start: a damaged one is an error
// on the command line, not a port that stays silent.
bool CheckReplayFiles(const CommandLine& line) {
  for (int port = 0; port < 2; ++port) {
    bool fast = false;
    const char* path = ReplayPathOf(line.com_device[port].c_str(), &fast);
    if (!path) continue;
    std::vector<uint8_t> data;
    std::vector<ReplayChunk> chunks;
    std::string error;
    if (!LoadReplayFile(path, port, &data, &chunks, &error)) {
      std::fprintf(stderr, "peliotre: COM%d: cannot play back %s: %s\n", port + 1, path, error.c_str());
      return false;
    }
  }
  return true;
}

PortStartOptions StartOptionsOf(const CommandLine& line, int port) {
  PortStartOptions options;
  std::snprintf(options.line_spec, sizeof options.line_spec, "%s", line.line_spec[port].c_str());
  if (port == 0) std::snprintf(options.rate, sizeof options.rate, "%s", line.com1_rate.c_str());
  options.held_low = static_cast<uint8_t>((line.no_dtr ? modem_control::kDtr : 0) | (line.no_rts ? modem_control::kRts : 0));
  options.rs485 = line.rs485;
  options.rs485_before_ms = line.rs485_before_ms;
  options.rs485_after_ms = line.rs485_after_ms;
  return options;
}

}  // namespace

int RunHostSession(const CommandLine& line) {
  if (!line.show_timestamps[0].empty()) {
    std::string text, error;
    int status = ShowTimestamps(line.show_timestamps[0].c_str(), line.show_timestamps[1].c_str(), &text, &error);
    if (status != 0) std::fprintf(stderr, "peliotre: %s\n", error.c_str());
    std::fwrite(text.data(), 1, text.size(), stdout);
    return status;
  }
  if (line.list) {
    ListSerialDevices(stdout);
    return 0;
  }
  if (!CommandTailFits(line.command_tail.c_str())) {
    std::fprintf(stderr, "peliotre: the program name is longer than %d characters\n", kProgramNameSize - 5);
    return exit_status::kUsage;
  }
  if (line.keep_running && line.exit_when_done) {
    std::fprintf(stderr, "peliotre: --keep-running and --exit-when-done exclude each other\n");
    return exit_status::kUsage;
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
  no_keys.EndInput();  // headless on a terminal: no key ever comes
  Keyboard& keyboard = keys_from_stdin ? static_cast<Keyboard&>(host_keyboard) : no_keys;
  PresentingIdleWaiter idle;
  Platform platform{clock, keyboard, bell, files, idle, child};
  auto system = std::make_unique<System>(platform);
  ConnectSubsystems(*system);

  if (!line.check_program.empty()) return CheckProgramFile(*system, line.check_program.c_str());
  if (!line.compile_program.empty()) return CompileProgramFile(*system, line.compile_program.c_str());
  if (!line.restarted && !StartupProgramReadable(files, line.command_tail.c_str()))
    return exit_status::kNoStartupProgram;
  system->run.screen_shown = !line.headless;
  system->run.end_rule = EndRuleOf(line);

  if (!CheckReplayFiles(line)) return exit_status::kUsage;
  system->screen.history.SetCapacity(line.history_rows);
  system->options.input_map = line.input_map;
  system->options.output_map = line.output_map;
  system->screen.hex.on = line.hex;
  if (!line.send_command.empty())
    std::snprintf(system->options.send_command, sizeof system->options.send_command, "%s", line.send_command.c_str());
  if (!line.receive_command.empty())
    std::snprintf(system->options.receive_command, sizeof system->options.receive_command, "%s",
                  line.receive_command.c_str());
  if (!line.record.empty()) {
    std::string error;
    if (!StartRecording(*system, line.record.c_str(), &error)) {
      std::fprintf(stderr, "peliotre: cannot write the recording %s: %s\n", line.record.c_str(), error.c_str());
      return exit_status::kUsage;
    }
  }
  if (!line.tap.empty()) {
    std::string error;
    if (!StartTap(*system, line.tap.c_str(), &error)) {
      std::fprintf(stderr, "peliotre: cannot write the tap %s: %s\n", line.tap.c_str(), error.c_str());
      return exit_status::kUsage;
    }
  }
  if (!line.timestamps.empty()) {
    std::string error;
    if (!OpenTimestampFile(*system, line.timestamps.c_str(), &error)) {
      std::fprintf(stderr, "peliotre: cannot write the timestamps %s: %s\n", line.timestamps.c_str(), error.c_str());
      return exit_status::kUsage;
    }
  }
  auto screen = std::make_unique<HostScreen>();
  screen->screen_dump = line.screen_dump;
  screen->line = &line;
  system->host_context = screen.get();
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
  for (int port = 0; port < 2; ++port) {
    if (!line.com_device[port].empty()) ConfigurePortDevice(*system, port, line.com_device[port].c_str());
    SetPortStartOptions(*system, port, StartOptionsOf(line, port));
  }

  RunStartup(*system, line.command_tail.c_str(), ApplySettingsTextToBothPorts);
  RunMainLoop(*system);
  int status = FinishSession(*system);
  host_keyboard.Stop();
  if (system->restart_requested && status == 0) return kRestartRequested;
  return status;
}

}  // namespace peliotre
