/*
 * Holds the help text and turns argv into a CommandLine. ParseCommandLine runs a Parser once: Run
 * walks the words from left to right and gives each to Option or ProgramWord, and Option may take
 * the following words as values by moving the shared index i_. Line specs are checked as they are
 * met, the history count and the line-end maps after the last word. The first mistake ends the
 * parse through Fail, which leaves its reason in the caller's error string.
 */
#include "core/command_line.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "serial/line_end_maps.h"
#include "serial/line_spec.h"

namespace peliotre {

// One string literal, so the pointer stays valid for the whole run. Nothing ties it to the parser:
// an option added, renamed or given another default has to be changed here by hand as well.
const char* UsageText() {
  return "Usage: peliotre [OPTION]... [PROGRAM]...\n"
         "Serial-line terminal for COM1 and COM2 with a script language.\n"
         "\n"
         "PROGRAM words name the start-up program: blanks are removed and \".PRG\" is\n"
         "appended; without them AUTOEXEC.PRG is started when it exists.\n"
         "\n"
         "  --com1 DEV          device of COM1: a tty path, 'loopback' or 'none'\n"
         "                      (default $PELIOTRE_COM1, else /dev/ttyS0)\n"
         "                      'replay:FILE' plays a --record file on its clock,\n"
         "                      'replay-fast:FILE' as fast as it is taken\n"
         "  --com2 DEV          device of COM2 (default $PELIOTRE_COM2, else /dev/ttyS1);\n"
         "                      when only one port is named, the other stays closed\n"
         "                      DEV may also be a name in /dev/serial/by-id, a console\n"
         "                      server's port rfc2217://HOST:PORT or tcp://HOST:PORT, or\n"
         "                      a stream socket unix:PATH\n"
         "  --line1 SPEC        COM1's settings at start, over the stored ones:\n"
         "                      RATE[,FRAME[,FLOW]] as 115200,8N1, 9600,7E2,xon or\n"
         "                      57600,8N1,rtscts; rates up to 4000000; what is left\n"
         "                      out stays as stored\n"
         "  --line2 SPEC        the same for COM2\n"
         "  -b RATE             COM1's rate at start, over --line1's\n"
         "  --no-dtr, --no-rts  keep DTR or RTS low, at open and whenever settings apply\n"
         "  --rs485             the kernel's RS-485 mode on local ports; with\n"
         "                      =BEFORE,AFTER, RTS raised that many milliseconds\n"
         "                      before and after sending (default 0,0)\n"
         "  --list              list the serial devices present and exit\n"
         "  --headless          no screen; keys are read from stdin when it is not a terminal\n"
         "  --screen-dump FILE  write the 25 screen rows as UTF-8 text to FILE at exit\n"
         "  --history N         keep N rows that scroll off the terminal window (default\n"
         "                      10000, at most 200000; 0: none), shown by Ctrl+\\ U\n"
         "  --imap LIST         how received line ends are shown, words joined by commas:\n"
         "                      lfcrlf (LF as CR LF), crlf (CR as CR LF), igncr, ignlf\n"
         "  --omap LIST         what typed keys send: crlf (Enter sends CR LF), lf\n"
         "                      (Enter sends LF), delbs (DEL as BS), bsdel (BS as DEL)\n"
         "  --hex               show received bytes as hex, 16 a row with their text beside\n"
         "                      (Ctrl+\\ V turns it on and off); the log stays as received\n"
         "  --timestamps FILE   beside the log, write to FILE the log offset and time of\n"
         "                      each byte after 50 ms of quiet and of each typed line\n"
         "  --show-timestamps LOG FILE  print the log with those times and exit\n"
         "  --record FILE       write what each port receives, with its timing, to FILE\n"
         "  --tap FILE          with the repeater on, write both directions between COM1\n"
         "                      and COM2 to FILE, in chunks with direction and time\n"
         "  --send-cmd CMD      the program Ctrl+\\ W hands COM1 to, with the file to send\n"
         "                      (default 'sz -vv'); its stdin and stdout are the line\n"
         "  --receive-cmd CMD   the program Ctrl+\\ X hands COM1 to (default 'rz -vv')\n"
         "  --check NAME        check the program NAME[.PRG] and exit (0 sound, 1 not; the reason on stderr)\n"
         "  --compile NAME      write the ready-made image NAME.IMG of NAME[.PRG] and exit\n"
         "  --keep-running      headless: run on after the program and the keys ended\n"
         "                      (a logger or repeater); ends on a signal\n"
         "  --exit-when-done    end once no program runs (headless runs do so by\n"
         "                      themselves when stdin has ended)\n"
         "  --exit-status NAME  on CLOSE or END, the program's numeric memory NAME is\n"
         "                      the exit status (0-255, larger values give 255)\n"
         "  --failure-report FILE  on a program error or a status other than 0, write\n"
         "                      FILE (mode 0600): status, screen, where it stopped,\n"
         "                      the last bytes received, the declared memories\n"
         "  -h, --help          show this help and exit\n"
         "  --version           show the version and exit\n"
         "Values may also follow an equals sign (--com1=/dev/ttyUSB0); -- ends the options.\n"
         "\n"
         "Keys:\n"
         "  F1 or Ctrl+\\        main menu (every function, with its command letter)\n"
         "  Ctrl+\\ LETTER       the menu's function at once, e.g. Ctrl+\\ B log file\n"
         "  Alt+H               help screen (settings, status, transfer progress)\n"
         "  Ctrl+\\ Z            end PELIOTRE\n"
         "\n"
         "Files are read from and written to the current directory: start-up options\n"
         "HPRI, 12-line editor text ED12, programs NAME.PRG, the log file and downloads.\n"
         "Program and HPRI files need CR LF line ends (see examples/LOOP.PRG).\n"
         "\n"
         "SIGTERM, SIGHUP and SIGINT end PELIOTRE in order.\n"
         "\n"
         "Exit status:\n"
         "  0    ended by Ctrl+\\ Z, by CLOSE, by a program's END; --check: sound\n"
         "  1    a program stopped with an error or did not load; --check: faults\n"
         "  2    a usage error on the command line\n"
         "  3    the start-up program named on the command line cannot be read\n"
         "  4    a port named on the command line could not be opened\n"
         "  128+N  ended by signal N (143: SIGTERM), after the orderly exit\n"
         "A signal outranks 4, 4 outranks 1; --exit-status applies where 0 would.\n";
}

namespace {

// One row of the table of options that take a value. The target is a function and not a pointer,
// because the table is static while the CommandLine differs from call to call.
struct ValueOption {
  const char* name;
  std::string& (*target)(CommandLine& line);
};

bool IsDevice(const char* path) {
  struct stat info;
  // stat follows symbolic links, so a link to a tty counts as a device too. A path that does not
  // exist gives false and can still be a program name.
  return stat(path, &info) == 0 && (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode));
}

// Serves a single parse: i_ and tail_ carry over from word to word and are not reset for a second
// Run. It borrows argv, the result and the error string, which must all outlive it.
class Parser {
 public:
  Parser(int argc, const char* const* argv, CommandLine* line, std::string* error)
      : argc_(argc), argv_(argv), line_(line), error_(error) {}

  bool Run() {
    bool options_ended = false;
    // Starts at 1, since argv[0] is the program's own name. i_ is a member so that Option can move
    // it past the values it takes.
    for (i_ = 1; i_ < argc_; ++i_) {
      const char* word = argv_[i_];
      // Only the first "--" is swallowed. After it each word goes to ProgramWord, even one with a
      // leading dash or another "--".
      if (!options_ended && std::strcmp(word, "--") == 0) {
        options_ended = true;
      } else if (!options_ended && word[0] == '-') {
        if (!Option(word)) return false;
      } else if (!ProgramWord(word)) {
        return false;
      }
    }
    // The tail gets the closing CR that DOS gives it, a form ReadCommandTail accepts. Without
    // program words it is the CR alone, which ReadCommandTail reports as no tail.
    line_->command_tail = tail_ + "\r";
    // Checked after the loop, so for a repeated option only the last value counts; exactly 150
    // characters still pass.
    if (line_->send_command.size() > 150 || line_->receive_command.size() > 150)
      return Fail("--send-cmd and --receive-cmd take at most 150 characters");
    // These checks also run when --help or --version was given, so "--help --history x" is still a
    // usage error.
    return HistoryRows() && LineEndMaps();
  }

 private:
  // Takes one option word and, where needed, the words after it; false means that Fail has set the
  // reason. The flags are compared as whole words, so "--hex=1" matches none of them and ends as
  // an unknown option.
  bool Option(const char* word) {
    // The assignment yields true, which is also the result for an accepted option.
    if (std::strcmp(word, "--keep-running") == 0) return line_->keep_running = true;
    if (std::strcmp(word, "--exit-when-done") == 0) return line_->exit_when_done = true;
    if (std::strcmp(word, "-h") == 0 || std::strcmp(word, "--help") == 0) {
      line_->help = true;
      return true;
    }
    if (std::strcmp(word, "--headless") == 0) {
      line_->headless = true;
      return true;
    }
    if (std::strcmp(word, "--show-timestamps") == 0) {
      // Both file names must follow as separate words; this option has no form with an equals
      // sign. The test comes before i_ moves, so argv_ is not read past its end.
      if (i_ + 2 >= argc_ || argv_[i_ + 1][0] == '\0' || argv_[i_ + 2][0] == '\0')
        return Fail("option --show-timestamps needs the log and the timestamp file");
      line_->show_timestamps[0] = argv_[++i_];
      line_->show_timestamps[1] = argv_[++i_];
      return true;
    }
    if (std::strcmp(word, "--hex") == 0) {
      line_->hex = true;
      return true;
    }
    if (std::strcmp(word, "--version") == 0) {
      line_->version = true;
      return true;
    }
    if (std::strcmp(word, "--list") == 0) {
      line_->list = true;
      return true;
    }
    if (std::strcmp(word, "--no-dtr") == 0 || std::strcmp(word, "--no-rts") == 0) {
      (word[5] == 'd' ? line_->no_dtr : line_->no_rts) = true;
      return true;
    }
    // Kept out of the table below because its value is optional: a bare --rs485 must not take the
    // next word as its times.
    if (std::strcmp(word, "--rs485") == 0 || std::strncmp(word, "--rs485=", 8) == 0) return Rs485(word);
    // The lambdas capture nothing and so convert to plain function pointers. A new option with a
    // text value needs just a row here, its field and its help lines, unless the text has to be
    // checked.
    static const ValueOption kValueOptions[] = {
        {"--com1", [](CommandLine& l) -> std::string& { return l.com_device[0]; }},
        {"--com2", [](CommandLine& l) -> std::string& { return l.com_device[1]; }},
        {"--screen-dump", [](CommandLine& l) -> std::string& { return l.screen_dump; }},
        {"--check", [](CommandLine& l) -> std::string& { return l.check_program; }},
        {"--compile", [](CommandLine& l) -> std::string& { return l.compile_program; }},
        {"--history", [](CommandLine& l) -> std::string& { return l.history_text; }},
        {"--imap", [](CommandLine& l) -> std::string& { return l.imap_text; }},
        {"--omap", [](CommandLine& l) -> std::string& { return l.omap_text; }},
        {"--timestamps", [](CommandLine& l) -> std::string& { return l.timestamps; }},
        {"--record", [](CommandLine& l) -> std::string& { return l.record; }},
        {"--tap", [](CommandLine& l) -> std::string& { return l.tap; }},
        {"--send-cmd", [](CommandLine& l) -> std::string& { return l.send_command; }},
        {"--receive-cmd", [](CommandLine& l) -> std::string& { return l.receive_command; }},
        {"--line1", [](CommandLine& l) -> std::string& { return l.line_spec[0]; }},
        {"--line2", [](CommandLine& l) -> std::string& { return l.line_spec[1]; }},
        {"-b", [](CommandLine& l) -> std::string& { return l.com1_rate; }},
        {"--exit-status", [](CommandLine& l) -> std::string& { return l.exit_status_memory; }},
        {"--failure-report", [](CommandLine& l) -> std::string& { return l.failure_report; }},
    };
    const char* equals = std::strchr(word, '=');
    // Only the first equals sign separates name and value, so the value may hold more of them. For
    // "--com1=/dev/ttyUSB0" the name length is 6 and the value starts at index 7.
    size_t name_length = equals ? static_cast<size_t>(equals - word) : std::strlen(word);
    for (const ValueOption& option : kValueOptions) {
      // The length is compared too, otherwise "--com" would match the row of --com1.
      if (std::strlen(option.name) != name_length || std::strncmp(word, option.name, name_length) != 0) continue;
      const char* value = equals ? equals + 1 : nullptr;
      if (!value) {
        if (i_ + 1 >= argc_) return Fail(std::string("option ") + option.name + " needs a value");
        // The next word is taken whatever it looks like, even with a leading dash. Moving i_ keeps
        // Run from reading it again as an option or a program word.
        value = argv_[++i_];
      }
      // An empty value is a mistake (an unset variable), never "not given".
      if (value[0] == '\0') return Fail(std::string("option ") + option.name + " needs a value, not an empty word");
      // The six characters cover --line1 and --line2; another option whose name began with
      // "--line" would have its value checked as a spec too.
      bool spec = std::strncmp(option.name, "--line", 6) == 0 || std::strcmp(option.name, "-b") == 0;
      if (spec && !LineSpecFits(option.name, value)) return false;
      // A repeated option overwrites the earlier value, so the last one counts.
      option.target(*line_) = value;
      return true;
    }
    return Fail(std::string("unknown option ") + word);
  }

  bool HistoryRows() {
    const std::string& word = line_->history_text;
    // Without the option history_rows keeps the value it had; "--history 0" gets past this line
    // and sets 0.
    if (word.empty()) return true;
    long rows = 0;
    // Seven digits at most keep rows within 9999999, which fits even a 32-bit long. A longer word
    // is refused without being read, leading zeros included.
    bool digits = word.size() <= 7;
    for (size_t i = 0; digits && i < word.size(); ++i) {
      digits = word[i] >= '0' && word[i] <= '9';
      // For a character that is no digit this adds nonsense, but digits is false by then: the loop
      // ends and the word is refused.
      rows = rows * 10 + (word[i] - '0');
    }
    if (!digits || rows > kMaxHistoryRows)
      return Fail("--history " + word + ": give a number of rows from 0 to " + std::to_string(kMaxHistoryRows));
    line_->history_rows = static_cast<int>(rows);
    return true;
  }

  bool LineEndMaps() {
    char bad[32];
    // bad is not initialised and is read only after the map parser has returned false. An empty
    // text means the option was not given and leaves the map alone.
    if (!line_->imap_text.empty() && !ParseInputMap(line_->imap_text.c_str(), &line_->input_map, bad))
      return Fail(std::string("--imap: unknown map word '") + bad + "' (lfcrlf, crlf, igncr, ignlf)");
    if (!line_->omap_text.empty() && !ParseOutputMap(line_->omap_text.c_str(), &line_->output_map, bad))
      return Fail(std::string("--omap: unknown map word '") + bad + "' (crlf or lf, delbs, bsdel)");
    return true;
  }

  // A spec is checked here, so that a mistake ends the start with its reason.
  bool LineSpecFits(const char* name, const char* value) {
    // The spec is applied to a throw-away object just to learn whether it is valid; the text
    // itself is what Option stores.
    LineSettings probe;
    const char* error = "";
    if (std::strcmp(name, "-b") == 0 && std::strchr(value, ',')) error = "a rate alone, as 115200";
    // A reason already set skips the parse, so "-b 9600,7E2" is refused for its comma although it
    // would do as a line spec.
    if (error[0] || !ApplyLineSpec(value, probe, &error)) {
      return Fail(std::string("option ") + name + " " + value + ": " + error);
    }
    return true;
  }

  // --rs485 or --rs485=BEFORE,AFTER in milliseconds.
  bool Rs485(const char* word) {
    line_->rs485 = true;
    // Index 7 is the end of the bare word or the equals sign. The bare form leaves the times
    // alone, so it does not undo an earlier --rs485=5,10.
    if (word[7] == '\0') return true;
    const char* text = word + 8;
    char* end = nullptr;
    unsigned long before = std::strtoul(text, &end, 10);
    // For "5,10" the first number stops at the comma, which must be there; the second must then
    // reach the end of the word. end == text means that no digit was found, as in "--rs485=".
    bool good = end != text && *end == ',' && before <= 1000;
    unsigned long after = 0;
    if (good) {
      const char* second = end + 1;
      after = std::strtoul(second, &end, 10);
      good = end != second && *end == '\0' && after <= 1000;
    }
    // strtoul accepts a minus sign and negates the value as unsigned, which could wrap into the
    // permitted range, so a dash anywhere is refused.
    if (!good || text[0] == '-' || std::strchr(text, '-'))
      return Fail(std::string("option --rs485 wants BEFORE,AFTER in milliseconds (0..1000), not ") + text);
    // The limit of 1000 checked above makes the narrowing to 16 bits lossless.
    line_->rs485_before_ms = static_cast<uint16_t>(before);
    line_->rs485_after_ms = static_cast<uint16_t>(after);
    return true;
  }

  // picocom and tio take the device as their word: here it would be taken
  // for a program name.
  bool ProgramWord(const char* word) {
    if (IsDevice(word)) return Fail(std::string(word) + " is a device: did you mean --com1 " + word + "?");
    // Words are joined by one blank, as in a DOS command tail: MY PROG becomes "MY PROG", and
    // ReadCommandTail would make "MYPROG" of it.
    if (!tail_.empty()) tail_ += ' ';
    tail_ += word;
    return true;
  }

  // Returns false so that a caller can report and leave in one statement. The error string is
  // written nowhere else and keeps its content after a successful parse.
  bool Fail(std::string message) {
    *error_ = std::move(message);
    return false;
  }

  int argc_;
  const char* const* argv_;
  CommandLine* line_;
  std::string* error_;
  int i_ = 1;
  std::string tail_;
};

}  // namespace

// After false the CommandLine may be partly filled with the options read before the mistake, so
// only *error is meaningful then.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine* line, std::string* error) {
  return Parser(argc, argv, line, error).Run();
}

}  // namespace peliotre
