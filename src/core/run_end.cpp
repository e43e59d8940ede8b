/*
 * Turns what the run recorded into an exit status with a one-line reason, and writes a text report
 * of how it ended. DecideRunEnd produces the RunEnd; FailureReportDue and WriteFailureReport take
 * it afterwards. The status and the report's memory section both read script.memories_at_stop, and
 * only when memories_kept is set. Received bytes and string memories are copied and masked before
 * they are printed, so the system's own data stays as it was.
 */
#include "core/run_end.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/termination.h"
#include "common/version.h"
#include "core/command_line.h"
#include "core/system.h"
#include "screen/character_map.h"
#include "script/program_stop.h"

namespace peliotre {
namespace {

const char* SignalName(int signal_number) {
  switch (signal_number) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    default: return "a signal";
  }
}

std::string ProgramReason(const RunRecord& run) {
  std::string reason = std::string(run.stop_file) + " " + run.stop_message;
  if (run.stop_source_line != 0) reason += " at line " + std::to_string(run.stop_source_line);
  return reason;
}

bool ProgramEndedInOrder(const RunRecord& run) {
  return run.closed_by_program || run.program_stop == ProgramStop::kEnded;
}

// --exit-status NAME: the memory's value, or -1 (with a warning) when the
// program does not declare it.
int ExitStatusMemory(System& system, const std::string& name) {
  // The result is negative for an undeclared name. A declared one still gives -1 when no memories
  // were kept, because there is then no value to read.
  int memory = DeclaredNumericMemory(system, name.c_str());
  if (memory < 0 || !system.script.memories_kept) {
    std::fprintf(stderr, "peliotre: --exit-status %s: the program declares no numeric memory %s\n", name.c_str(),
                 name.c_str());
    return -1;
  }
  unsigned value = system.script.memories_at_stop.numbers[memory];
  // A process's exit status keeps only its low eight bits, so a value of 256 would reach the shell
  // as 0 and look like success. Larger values are held at 255: 300 gives 255, 7 stays 7.
  return value > 255 ? 255 : static_cast<int>(value);
}

// The access code never leaves the process: where its bytes occur they are
// written as asterisks.
void MaskAccessCode(const System& system, uint8_t* bytes, size_t length) {
  size_t code_length = system.options.access_code_length;
  if (code_length == 0 || code_length > length) return;
  for (size_t i = 0; i + code_length <= length; ++i)
    if (std::memcmp(bytes + i, system.options.access_code, code_length) == 0) std::memset(bytes + i, '*', code_length);
}

// Keeps the text on one line of printable ASCII. The quote and the backslash are escaped so that
// the closing quote stays unmistakable, and other bytes outside 20h to 7Eh become \x with exactly
// two digits: CR is written \x0D.
void WriteText(std::FILE* file, const uint8_t* bytes, size_t length) {
  std::fputc('"', file);
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = bytes[i];
    if (c == '"' || c == '\\')
      std::fprintf(file, "\\%c", c);
    else if (c >= 0x20 && c < 0x7F)
      std::fputc(c, file);
    else
      std::fprintf(file, "\\x%02X", c);
  }
  std::fputs("\"\n", file);
}

void WriteReceived(std::FILE* file, const System& system, int port) {
  const SerialPort& p = system.serial.port[port];
  std::fprintf(file, "\n[received COM%d]\ndevice: %s\n", port + 1, p.device_path[0] ? p.device_path : "none");
  size_t size = sizeof p.recent;
  size_t count = p.recent_taken < size ? p.recent_taken : size;
  uint8_t bytes[sizeof p.recent];
  // recent is a ring and recent_taken counts past its size, so once it has filled, the remainder
  // is the oldest byte's place. With a ring of 100 and 250 bytes taken, start is 50, and the copy
  // runs 50 to 99, then 0 to 49, oldest first. Before that the bytes begin at 0.
  size_t start = p.recent_taken < size ? 0 : p.recent_taken % size;
  for (size_t i = 0; i < count; ++i) bytes[i] = p.recent[(start + i) % size];
  // Done on the unrolled copy, where a code lying across the ring's end is in one piece, and
  // before both dumps, since the hex rows would show it as plainly as the text.
  MaskAccessCode(system, bytes, count);
  std::fprintf(file, "bytes: %zu of %lu\nhex:", count, static_cast<unsigned long>(p.recent_taken));
  for (size_t i = 0; i < count; ++i) std::fprintf(file, "%s%02X", i % 32 == 0 ? "\n  " : " ", bytes[i]);
  std::fputs("\ntext: ", file);
  WriteText(file, bytes, count);
}

// What WriteMemory needs besides the memory itself, passed through ForEachDeclaredMemory's untyped
// context. It owns neither pointer; it lives on WriteReport's stack for that one call.
struct MemoryWriter {
  std::FILE* file;
  const System* system;
};

void WriteMemory(void* context, const DeclaredMemory& memory) {
  auto& writer = *static_cast<MemoryWriter*>(context);
  const Memories& values = writer.system->script.memories_at_stop;
  if (memory.numeric) {
    std::fprintf(writer.file, "MEM %s = %u\n", memory.name, values.numbers[memory.index]);
    return;
  }
  // One byte more than a string memory holds, for the NUL that strlen relies on below. Masking
  // works on this copy and leaves the kept value alone.
  uint8_t text[kStringSize + 1];
  CopyString(values.strings[memory.index], text);
  size_t length = std::strlen(reinterpret_cast<char*>(text));
  MaskAccessCode(*writer.system, text, length);
  std::fprintf(writer.file, "WMEM %s = ", memory.name);
  WriteText(writer.file, text, length);
}

// Write errors are not looked at here: they stay recorded in the stream, and WriteFailureReport
// asks for them once with ferror after the last section.
void WriteReport(std::FILE* file, System& system, const CellStore& cells, const RunEnd& end) {
  const RunRecord& run = system.run;
  char when[32] = "";
  std::time_t now = std::time(nullptr);
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
  std::fprintf(file, "PELIOTRE failure report\n%s\n\n[status]\nstatus: %d\nreason: %s\ntime: %s\n", kVersionText,
               end.status, end.reason.c_str(), when);
  std::fputs("\n[screen]\n", file);
  WriteScreenRows(cells, file);
  std::fputs("\n[program]\n", file);
  if (run.program_stop == ProgramStop::kNone && !run.closed_by_program) {
    std::fputs("none ran\n", file);
  } else {
    std::fprintf(file, "file: %s\nstop: %s\n", run.stop_file, run.stop_message);
    if (run.stop_source_line != 0) std::fprintf(file, "line: %u\nsource: %s\n", run.stop_source_line, run.stop_source);
  }
  for (int port = 0; port < 2; ++port) WriteReceived(file, system, port);
  std::fputs("\n[memories]\n", file);
  if (system.script.memories_kept) {
    MemoryWriter writer{file, &system};
    ForEachDeclaredMemory(system, WriteMemory, &writer);
  }
}

}  // namespace

// The first cause that applies returns at once, so later ones never reach the reason. Past the
// three failure checks the status is still 0, and only a memory named by --exit-status can change
// it.
RunEnd DecideRunEnd(System& system, const CommandLine& line) {
  const RunRecord& run = system.run;
  RunEnd end;
  if (int signal_number = TerminationSignal(); signal_number != 0) {
    // The shell's convention for a process ended by a signal: SIGTERM is 15, which gives 143.
    end.status = exit_status::kSignalBase + signal_number;
    end.reason = std::string("ended by ") + SignalName(signal_number);
    return end;
  }
  // When both ports failed, COM1's failure is the one reported.
  for (int port = 0; port < 2; ++port) {
    if (!run.port_failed[port]) continue;
    end.status = exit_status::kPortFailed;
    end.reason = run.port_failure[port];
    return end;
  }
  bool program_failed = run.program_stop == ProgramStop::kError || run.program_stop == ProgramStop::kLoadFailed;
  // A program's CLOSE outweighs a stop recorded as an error: the run then counts as ended in order
  // and may still take its status from a memory.
  if (program_failed && !run.closed_by_program) {
    end.status = exit_status::kProgramFailed;
    end.reason = ProgramReason(run);
    return end;
  }
  end.reason = run.closed_by_program ? "ended by CLOSE"
               : run.program_stop == ProgramStop::kEnded ? "the program ended"
                                                         : "ended by the operator";
  if (!line.exit_status_memory.empty() && ProgramEndedInOrder(run)) {
    int value = ExitStatusMemory(system, line.exit_status_memory);
    // A value of 0 is a proper answer and is added to the reason; -1 leaves status and reason as
    // they were, so an undeclared name does not make the run fail.
    if (value >= 0) {
      end.status = value;
      end.reason += ", " + line.exit_status_memory + " = " + std::to_string(value);
    }
  } else if (!line.exit_status_memory.empty()) {
    std::fprintf(stderr, "peliotre: --exit-status %s: no program ended by END or CLOSE\n",
                 line.exit_status_memory.c_str());
  }
  return end;
}

// The stop is tested beside the status because a run closed by CLOSE can carry a program error and
// still have status 0.
bool FailureReportDue(const System& system, const RunEnd& end) {
  ProgramStop stop = system.run.program_stop;
  return end.status != 0 || stop == ProgramStop::kError || stop == ProgramStop::kLoadFailed;
}

// error keeps the first failure's errno, and 0 means the report is in place. The steps share one
// way out, so the partial file is removed and the message printed in a single spot.
bool WriteFailureReport(System& system, const CellStore& cells, const RunEnd& end, const std::string& path) {
  std::string partial = path + ".partial";
  // The partial file stands in the same directory as path, which lets rename replace the target in
  // one step. O_NOFOLLOW makes the open fail on a symbolic link instead of writing to wherever it
  // points, and mode 0600 keeps received data and memories to the owner.
  int fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  int error = 0;
  if (fd < 0) {
    error = errno;
  } else {
    fchmod(fd, 0600);  // a file left from before keeps no wider mode
    std::FILE* file = fdopen(fd, "w");
    if (!file) {
      error = errno;
      // Only a failed fdopen leaves the descriptor to be closed here; otherwise it belongs to the
      // stream, and fclose closes it.
      close(fd);
    } else {
      WriteReport(file, system, cells, end);
      // ferror may report a write that failed long ago, whose errno is lost by now. Clearing errno
      // first keeps a stale value out of the message; EIO is used when none is set. fsync comes
      // before the rename so that the final name is not given to data still unwritten.
      errno = 0;
      bool written = std::ferror(file) == 0 && std::fflush(file) == 0 && fsync(fd) == 0;
      if (!written) error = errno != 0 ? errno : EIO;
      // fclose must run even after a failed write, to release the stream, but its own error counts
      // only when none came before.
      if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
      if (error == 0 && std::rename(partial.c_str(), path.c_str()) != 0) error = errno;
    }
  }
  if (error == 0) return true;
  // The message uses the saved error, since unlink may change errno. A report already at path from
  // an earlier run is left untouched.
  unlink(partial.c_str());
  std::fprintf(stderr, "peliotre: cannot write the failure report %s: %s\n", path.c_str(), std::strerror(error));
  return false;
}

}  // namespace peliotre
