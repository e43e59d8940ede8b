// The external transfer programs (W send, X receive): COM1 is handed to a
// program such as lrzsz's sz or rz with its stdin and stdout on the line
// through pipes; its stderr is shown in a window; terminal mode does not
// read COM1 until it ends; its exit status is shown. ESC ends it.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "common/key_codes.h"
#include "common/termination.h"
#include "core/menu_commands.h"
#include "core/system.h"
#include "platform/piped_child.h"
#include "screen/display.h"
#include "screen/snapshot.h"
#include "screen/video.h"
#include "serial/uart.h"
#include "ui/choice_dialog.h"
#include "ui/file_list.h"
#include "ui/key_reader.h"
#include "ui/modal_wait.h"

namespace peliotre {
namespace {

// The window of the program's stderr: rows 5 to 21 inside a box on 4..22.
constexpr uint8_t kBoxTop = 4, kBoxBottom = 22, kBoxLeft = 1, kBoxRight = 80;

// The line's bytes on their way, in each direction, and whether each pipe
// still stands.
struct Relay {
  uint8_t to_program[2048];
  size_t to_program_count = 0, to_program_at = 0;
  uint8_t to_line[2048];
  size_t to_line_count = 0, to_line_at = 0;
  bool output_dry = false;  // the last read of the program's stdout found nothing
};

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The program's stderr as text: line ends and progress returns obeyed,
// other control bytes (escape sequences among them) left out.
void ShowProgramText(System& system, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint8_t byte = bytes[i];
    if (byte == '\n') {
      PutString(system.screen, "\r\n");
    } else if (byte == '\r' || byte == '\b' || byte >= 0x20) {
      DisplayByte(system.screen, byte);
    }
  }
}

void OpenWindow(System& system, const char* title, const std::string& command) {
  SaveScreen(system.screen);
  std::string heading = std::string(" ") + title + ": " + command + "   ESC ends it";
  if (heading.size() > 76) heading.resize(76);
  DrawBox(system, kBoxTop, kBoxLeft, kBoxBottom, kBoxRight, heading.c_str(), colour_code::kCyanReverse);
  SetTextWindow(system.screen, kBoxTop, kBoxBottom - 2, kBoxLeft, kBoxRight - 2);
  SetCursor(system.screen, kBoxTop, kBoxLeft);
}

// One pass over the pipes and the line; true when anything moved.
bool RelayOnce(System& system, PipedChild& child, Relay& relay) {
  bool moved = false;
  if (child.input_fd() >= 0) {
    if (relay.to_program_at == relay.to_program_count) {
      relay.to_program_count = GetBytes(system, 0, relay.to_program, sizeof relay.to_program);
      relay.to_program_at = 0;
    }
    if (relay.to_program_at < relay.to_program_count) {
      ssize_t n = ::write(child.input_fd(), relay.to_program + relay.to_program_at,
                          relay.to_program_count - relay.to_program_at);
      if (n > 0) {
        relay.to_program_at += static_cast<size_t>(n);
        moved = true;
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        child.CloseInput();  // the program no longer reads
      }
    }
  }
  if (relay.to_line_at == relay.to_line_count && child.output_fd() >= 0) {
    ssize_t n = ::read(child.output_fd(), relay.to_line, sizeof relay.to_line);
    relay.output_dry = n < 0 && errno == EAGAIN;
    if (n > 0) {
      relay.to_line_count = static_cast<size_t>(n);
      relay.to_line_at = 0;
      moved = true;
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      child.CloseOutput();
    }
  }
  if (relay.to_line_at < relay.to_line_count) {
    size_t left = relay.to_line_count - relay.to_line_at;
    uint16_t took = PutBytes(system, 0, relay.to_line + relay.to_line_at, static_cast<uint16_t>(left > 4096 ? 4096 : left));
    relay.to_line_at += took;
    if (took > 0) moved = true;
    if (relay.to_line_at < relay.to_line_count) WakeOnTransmitRoom(system, 0);
  }
  if (child.error_fd() >= 0) {
    uint8_t text[512];
    ssize_t n = ::read(child.error_fd(), text, sizeof text);
    if (n > 0) {
      ShowProgramText(system, text, static_cast<size_t>(n));
      moved = true;
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      child.CloseError();
    }
  }
  return moved;
}

// The shared idle wait drains what wakes it, as its wake-up counters want:
// the program's pipes are polled here instead, a few milliseconds at a time
// so that the line's bytes wait no longer than that.
void WaitForProgram(System& system, PipedChild& child) {
  system.platform.idle.Wait(0);  // the screen drawn, the line's wake-up taken
  pollfd pipes[2] = {{child.output_fd(), POLLIN, 0}, {child.error_fd(), POLLIN, 0}};
  poll(pipes, 2, 5);
}

// Relays until the program ended and said all it had to say; ESC (or a
// termination request) ends it early. The exit status.
int RelayUntilEnd(System& system, PipedChild& child) {
  Relay relay;
  int status = 0;
  while (true) {
    BackgroundStep(system);
    if (StopForTermination(system)) child.Terminate();
    uint8_t key = ReadKeyCode(system);
    if (key == key::kEscape) {
      child.Terminate();
      PutString(system.screen, "\r\n[ESC: ending the program]\r\n");
    }
    bool moved = RelayOnce(system, child, relay);
    bool ended = child.Ended(&status);
    bool line_fed = relay.to_line_at == relay.to_line_count;
    if (ended && child.output_fd() < 0 && child.error_fd() < 0 && line_fed) break;
    if (ended && !moved && line_fed && relay.output_dry) {
      // Whatever a grandchild still holds open does not keep the window.
      child.CloseOutput();
      child.CloseError();
    }
    if (!moved && key == 0) WaitForProgram(system, child);
  }
  return status;
}

void RunExternalProgram(System& system, const char* title, const std::string& command) {
  if (system.transfer.Runs() || !PortPresent(system, 0)) {
    Beep(system.screen);  // COM1 is a transfer's, or there is no line to hand over
    return;
  }
  OpenWindow(system, title, command);
  std::string directory = system.platform.files.HostPath("");
  PipedChild child;
  std::string error;
  char verdict[96];
  if (!child.Start(command, directory, &error)) {
    std::snprintf(verdict, sizeof verdict, "\r\ncannot start the program: %.60s", error.c_str());
  } else {
    int status = RelayUntilEnd(system, child);
    std::snprintf(verdict, sizeof verdict, "\r\n[%s ended: exit status %d]", command.size() > 40 ? "the program" : command.c_str(), status);
  }
  // What the program left unread on the line is not terminal mode's.
  for (uint8_t rest[256]; GetBytes(system, 0, rest, sizeof rest) > 0;) {
  }
  PutString(system.screen, verdict);
  PutString(system.screen, "  any key: back");
  WaitForKeyCode(system);
  RestoreScreen(system.screen);
}

}  // namespace

void CommandExternalSend(System& system) {
  SaveScreen(system.screen);
  DrawBox(system, 1, 1, 3, 60, " File to send by the external program", colour_code::kCyanReverse);
  FilePromptResult chosen = FilePrompt(system, FilePurpose::kBinaryUpload);
  RestoreScreen(system.screen);
  if (chosen.key == key::kEscape || chosen.length == 0) return;
  std::string path = system.platform.files.HostPath(system.file_selection.name);
  RunExternalProgram(system, "send", std::string(system.options.send_command) + " " + Quoted(path));
}

void CommandExternalReceive(System& system) {
  RunExternalProgram(system, "receive", system.options.receive_command);
}

}  // namespace peliotre
