#include "screen/renderer.h"

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstring>

#include "platform/keyboard.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace peliotre {
namespace {

constexpr auto kFrameInterval = std::chrono::microseconds(1'000'000 / 60);

// Signal handlers can reach nothing but globals.
std::atomic<bool> size_changed{false};
struct sigaction previous_winch {};

void OnWindowChange(int) { size_changed.store(true); }

// Ctrl+Z (SIGTSTP) is ncurses' own: it gives the terminal back, stops, and
// on its return draws its own screen, which holds nothing of ours. Ours,
// around it, first leaves the terminal as ncurses last left it, and
// afterwards has everything drawn again.
struct sigaction previous_stop {};
char hand_back[64];
size_t hand_back_length = 0;
int hand_back_fd = -1;

bool IsHandler(const struct sigaction& action) {
  return !(action.sa_flags & SA_SIGINFO) && action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

void OnStop(int signal_number) {
  if (hand_back_fd >= 0) {
    [[maybe_unused]] ssize_t n = write(hand_back_fd, hand_back, hand_back_length);
  }
  if (IsHandler(previous_stop)) previous_stop.sa_handler(signal_number);
  size_changed.store(true);
}

void CatchStops(int fd, const FrameWriter& writer) {
  struct sigaction current {};
  if (sigaction(SIGTSTP, nullptr, &current) != 0 || !IsHandler(current)) return;
  hand_back_length = writer.HandBackBytes(hand_back, sizeof hand_back);
  hand_back_fd = fd;
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, &previous_stop);
}

void ReleaseStops() {
  if (hand_back_fd < 0) return;
  sigaction(SIGTSTP, &previous_stop, nullptr);
  hand_back_fd = -1;
}

void EnsureUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (!codeset || std::strcmp(codeset, "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

struct KeyName {
  const char* capability;
  uint16_t key;
};

// The keys whose terminfo sequences reach the keyboard decoder.
void RegisterTerminfoKeys(HostKeyboard& keyboard) {
  static const KeyName kKeys[] = {
      {"kf1", KeyWord(scan::kF1, 0)},          {"kf2", KeyWord(scan::kF1 + 1, 0)},
      {"kf3", KeyWord(scan::kF1 + 2, 0)},      {"kf4", KeyWord(scan::kF1 + 3, 0)},
      {"kf5", KeyWord(scan::kF1 + 4, 0)},      {"kf6", KeyWord(scan::kF1 + 5, 0)},
      {"kf7", KeyWord(scan::kF1 + 6, 0)},      {"kf8", KeyWord(scan::kF1 + 7, 0)},
      {"kf9", KeyWord(scan::kF1 + 8, 0)},      {"kf10", KeyWord(scan::kF10, 0)},
      {"kf11", KeyWord(scan::kF11, 0)},        {"kf12", KeyWord(scan::kF12, 0)},
      {"khome", KeyWord(scan::kHome, 0)},      {"kend", KeyWord(scan::kEnd, 0)},
      {"kich1", KeyWord(scan::kInsert, 0)},    {"kdch1", KeyWord(scan::kDelete, 0)},
      {"kpp", KeyWord(scan::kPgUp, 0)},        {"knp", KeyWord(scan::kPgDn, 0)},
      {"kcuu1", KeyWord(scan::kUp, 0)},        {"kcud1", KeyWord(scan::kDown, 0)},
      {"kcub1", KeyWord(scan::kLeft, 0)},      {"kcuf1", KeyWord(scan::kRight, 0)},
  };
  for (const KeyName& name : kKeys) {
    if (const char* sequence = StringCapability(name.capability)) keyboard.AddSequence(sequence, name.key);
  }
}

}  // namespace

bool TerminalRenderer::Open() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  return Open(STDIN_FILENO, STDOUT_FILENO);
}

bool TerminalRenderer::Open(int input_fd, int output_fd) {
  if (open_) return true;
  EnsureUtf8Locale();
  // Close-on-exec, as every descriptor of the system: a child program gets
  // the terminal as its standard streams, not these copies.
  int in = fcntl(input_fd, F_DUPFD_CLOEXEC, 0), out = fcntl(output_fd, F_DUPFD_CLOEXEC, 0);
  input_ = in >= 0 ? fdopen(in, "r") : nullptr;
  output_ = out >= 0 ? fdopen(out, "w") : nullptr;
  if (!input_ || !output_) {
    if (input_) std::fclose(input_); else if (in >= 0) close(in);
    if (output_) std::fclose(output_); else if (out >= 0) close(out);
    input_ = output_ = nullptr;
    return false;
  }
  // Our own handler first, so that ncurses installs none: resizes are
  // picked up in Render, never through ncurses' input.
  struct sigaction action {};
  action.sa_handler = OnWindowChange;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, &previous_winch);

  terminal_ = newterm(nullptr, output_, input_);
  if (!terminal_) {
    sigaction(SIGWINCH, &previous_winch, nullptr);
    std::fclose(input_);
    std::fclose(output_);
    input_ = output_ = nullptr;
    return false;
  }
  set_term(terminal_);
  // A terminal that cannot place the cursor (TERM=dumb) cannot show the screen.
  const char* cursor_address = tigetstr("cup");
  if (cursor_address == nullptr || cursor_address == reinterpret_cast<const char*>(-1)) {
    endwin();
    delscreen(terminal_);
    terminal_ = nullptr;
    sigaction(SIGWINCH, &previous_winch, nullptr);
    std::fclose(input_);
    std::fclose(output_);
    input_ = output_ = nullptr;
    return false;
  }
  raw();  // Ctrl+C, Ctrl+\, Ctrl+S and Ctrl+Q reach the program as bytes
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  // The keyboard thread reads the terminal; ncurses must not cut a drawing
  // short because keys are waiting there.
  typeahead(-1);
  // ncurses clears the terminal and shows the size notice; the frames of
  // the screen go out through our own writer.
  TerminalSequences sequences = ReadTerminalSequences();
  writer_.SetSequences(sequences);
  writer_.SetOutput(fileno(output_));
  CatchStops(fileno(output_), writer_);
  // Until ncurses has once come back from endwin it flushes its output at
  // every cursor move, a write() per row; one round trip here makes each
  // frame a single write.
  endwin();
  doupdate();
  cursor_style_ = sequences.cursor_style;
  cursor_reset_ = sequences.cursor_reset;
  open_ = true;
  suspended_ = false;
  shape_known_ = false;
  redraw_all_ = true;
  size_changed.store(false);
  CheckSize();
  return true;
}

void TerminalRenderer::AddTerminfoKeys(HostKeyboard& keyboard) const {
  if (open_) RegisterTerminfoKeys(keyboard);
}

void TerminalRenderer::Close() {
  if (!open_) return;
  open_ = false;
  set_term(terminal_);
  if (!suspended_) {
    writer_.HandBack();
    curs_set(1);
    endwin();
    WriteControl(cursor_reset_);
  }
  ReleaseStops();
  delscreen(terminal_);
  terminal_ = nullptr;
  std::fclose(input_);
  std::fclose(output_);
  input_ = output_ = nullptr;
  sigaction(SIGWINCH, &previous_winch, nullptr);
}

void TerminalRenderer::Suspend() {
  if (!open_ || suspended_) return;
  set_term(terminal_);
  writer_.HandBack();
  curs_set(1);
  endwin();
  WriteControl(cursor_reset_);
  suspended_ = true;
}

void TerminalRenderer::Resume() {
  if (!open_ || !suspended_) return;
  suspended_ = false;
  reset_prog_mode();
  clearok(curscr, TRUE);
  shape_known_ = false;
  redraw_all_ = true;
  size_changed.store(true);  // the child may have left another size behind
}

void TerminalRenderer::CheckSize() {
  winsize size {};
  if (ioctl(fileno(output_), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resizeterm(size.ws_row, size.ws_col);
  writer_.SetSize(LINES, COLS);
  too_small_ = LINES < kScreenRows || COLS < kScreenColumns;
  status_row_ = !too_small_ && LINES > kScreenRows && status_source_ != nullptr;
  drawn_status_[0] = 0;
  if (too_small_) {
    DrawNotice();
    return;
  }
  // Whatever the terminal showed before is gone: draw everything again.
  redraw_all_ = true;
}

// ncurses' own drawing is a cleared terminal, with the cursor left at the
// top left and no attributes on, as the writer goes on from.
void TerminalRenderer::ClearTerminal() {
  set_term(terminal_);
  erase();
  ShowWhatNcursesHolds();
}

// ncurses draws its whole screen on a cleared terminal and leaves the cursor
// at the top left.
void TerminalRenderer::ShowWhatNcursesHolds() {
  move(0, 0);
  clearok(curscr, TRUE);
  wnoutrefresh(stdscr);
  doupdate();
  writer_.TerminalCleared();
}

void TerminalRenderer::DrawNotice() {
  erase();
  attrset(A_NORMAL);
  char text[96];
  std::snprintf(text, sizeof text, "PELIOTRE needs a terminal of 80 x 25; this one is %d x %d.", COLS, LINES);
  mvaddnstr(0, 0, text, COLS);
  mvaddnstr(LINES > 1 ? 1 : 0, 0, "It keeps running; make the terminal larger to see it again.", COLS);
  curs_set(0);
  shape_known_ = false;
  ShowWhatNcursesHolds();
}

// Sequences ncurses does not know (the cursor style) go straight to the
// terminal, after what ncurses has written.
void TerminalRenderer::WriteControl(const char* sequence) {
  if (!sequence || !output_) return;
  std::fflush(output_);
  size_t length = std::strlen(sequence);
  while (length > 0) {
    ssize_t written = write(fileno(output_), sequence, length);
    if (written <= 0) return;
    sequence += written;
    length -= static_cast<size_t>(written);
  }
}

void TerminalRenderer::DrawRow(const CellStore& cells, int row) {
  Glyph glyphs[kScreenColumns];
  MapRow(cells, row, glyphs);
  Glyph* drawn = drawn_glyphs_[row];
  for (int column = 0; column < kScreenColumns; ++column) {
    const Glyph& glyph = glyphs[column];
    bool same = glyph.code == drawn[column].code && glyph.width == drawn[column].width &&
                glyph.attribute == drawn[column].attribute;
    drawn[column] = glyph;
    if (same && !redraw_all_) continue;
    writer_.PutGlyph(row, column, glyph);
  }
}

void TerminalRenderer::PlaceCursor(const CellStore& cells) {
  CursorShape shape = cells.cursor_shape();
  if (!shape_known_ || shape != shown_shape_) {
    set_term(terminal_);
    if (shape == CursorShape::kHidden) {
      curs_set(0);
    } else {
      curs_set(shape == CursorShape::kBlock ? 2 : 1);
      style_pending_ = true;
    }
    shown_shape_ = shape;
    shape_known_ = true;
  }
  int row = cells.cursor_row(), column = cells.cursor_column();
  if (row < 0) row = 0;
  if (row > kScreenRows - 1) row = kScreenRows - 1;
  if (column < 0) column = 0;
  if (column > kScreenColumns - 1) column = kScreenColumns - 1;
  writer_.MoveCursor(row, column);
}

void TerminalRenderer::SetStatusSource(StatusSource source, void* context) {
  status_source_ = source;
  status_context_ = context;
  size_changed.store(true);  // whether there is a status row is decided with the size
}

bool TerminalRenderer::StatusChanged() {
  if (!status_row_) return false;
  int width = COLS + 1 < static_cast<int>(sizeof status_) ? COLS + 1 : static_cast<int>(sizeof status_);
  status_source_(status_context_, status_, width);
  return std::strcmp(status_, drawn_status_) != 0;
}

void TerminalRenderer::DrawStatusRow() {
  writer_.PutStatusRow(kScreenRows, status_, COLS);
  std::snprintf(drawn_status_, sizeof drawn_status_, "%s", status_);
}

int TerminalRenderer::FrameDueInMs() const {
  if (!frame_owed_) return -1;
  auto left = kFrameInterval - (std::chrono::steady_clock::now() - last_draw_);
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

void TerminalRenderer::Render(const CellStore& cells, bool force) {
  if (!open_ || suspended_) return;
  // The cheap tests first: this runs every few main-loop turns while data streams.
  bool resized = size_changed.load();
  bool cells_changed =
      resized || redraw_all_ || &cells != drawn_store_ || cells.generation() != drawn_generation_;
  if (!cells_changed && !status_row_) return;
  auto now = std::chrono::steady_clock::now();
  if (!force && !resized && !redraw_all_ && now - last_draw_ < kFrameInterval) {
    frame_owed_ = true;
    return;
  }
  frame_owed_ = false;
  if (size_changed.exchange(false)) {
    set_term(terminal_);
    CheckSize();
  }
  if (too_small_) return;
  bool status_changed = StatusChanged();
  if (!cells_changed && !status_changed && !redraw_all_) return;
  if (redraw_all_) ClearTerminal();
  for (int row = 0; row < kScreenRows; ++row) {
    if (!redraw_all_ && std::memcmp(cells.Row(row), drawn_[row], sizeof drawn_[row]) == 0) continue;
    std::memcpy(drawn_[row], cells.Row(row), sizeof drawn_[row]);
    DrawRow(cells, row);
  }
  if (status_changed || (status_row_ && redraw_all_)) DrawStatusRow();
  PlaceCursor(cells);
  std::fflush(output_);  // what ncurses wrote goes first
  writer_.Flush();
  if (style_pending_ && cursor_style_) {
    // The PC's blinking underline (or block) where the terminal can show it.
    bool block = cells.cursor_shape() == CursorShape::kBlock;
    WriteControl(tiparm(cursor_style_, block ? 1 : 3));
  }
  style_pending_ = false;
  redraw_all_ = false;
  drawn_store_ = &cells;
  drawn_generation_ = cells.generation();
  last_draw_ = now;
}

}  // namespace peliotre
