#pragma once
// Draws the cell model on the host terminal: only what changed, at most
// about 60 times a second while data streams. ncursesw sets the terminal up,
// clears it and gives it back; the frames go through a writer of our own,
// which sends a changed cell's few bytes without an update of ncurses' own
// screens, the most of the time from a received byte to the terminal.
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "platform/cell_store.h"
#include "screen/character_map.h"
#include "screen/frame_writer.h"

struct screen;  // ncurses' SCREEN

namespace peliotre {

class HostKeyboard;

class TerminalRenderer {
 public:
  TerminalRenderer() = default;
  ~TerminalRenderer() { Close(); }
  TerminalRenderer(const TerminalRenderer&) = delete;
  TerminalRenderer& operator=(const TerminalRenderer&) = delete;

  // Takes the terminal on stdin/stdout: raw mode, no echo, no signals from
  // keys. false when there is no terminal.
  bool Open();
  // The same on a given terminal (tools and benchmarks drive a pty).
  bool Open(int input_fd, int output_fd);
  // Gives the terminal back as it was; safe to call twice.
  void Close();
  // Hands the terminal to a child program and takes it back.
  void Suspend();
  void Resume();
  // Draws what changed since the last call as one frame. Unforced calls are
  // limited to about 60 frames a second: one that comes too early owes the
  // frame, which FrameDueInMs tells the idle wait. force draws now.
  void Render(const CellStore& cells, bool force);
  // Milliseconds until the owed frame is due (0: now), -1 when none is owed.
  int FrameDueInMs() const;

  // Fills text (size bytes, NUL-terminated) with the status line's words.
  using StatusSource = void (*)(void* context, char* text, int size);
  // The row under the 80x25 screen, when the terminal has one, shows what
  // the source says; it is asked at most once a frame.
  void SetStatusSource(StatusSource source, void* context);
  bool has_status_row() const { return status_row_; }

  // The open terminal's terminfo sequences of the PC's keys, for the keyboard
  // that reads it (before it starts).
  void AddTerminfoKeys(HostKeyboard& keyboard) const;

  bool is_open() const { return open_; }
  // The terminal is smaller than 80x25 and shows a notice instead.
  bool too_small() const { return too_small_; }

 private:
  void CheckSize();
  void ClearTerminal();
  void ShowWhatNcursesHolds();
  void DrawNotice();
  // Only the glyphs that differ from the row's last frame go out (all of
  // them after a full redraw): a changed cell costs its own glyph, not its
  // row's.
  void DrawRow(const CellStore& cells, int row);
  void PlaceCursor(const CellStore& cells);
  bool StatusChanged();
  void DrawStatusRow();
  void WriteControl(const char* sequence);

  ::screen* terminal_ = nullptr;
  std::FILE* input_ = nullptr;
  std::FILE* output_ = nullptr;
  bool open_ = false;
  bool suspended_ = false;
  bool too_small_ = false;
  bool redraw_all_ = true;
  const char* cursor_style_ = nullptr;  // terminfo Ss: cursor style
  const char* cursor_reset_ = nullptr;  // terminfo Se
  CursorShape shown_shape_ = CursorShape::kUnderline;
  bool shape_known_ = false;
  bool style_pending_ = false;
  // The screen last drawn and its change count: the history view's screen
  // and the live one take turns, and their counts say nothing of each other.
  const CellStore* drawn_store_ = nullptr;
  uint32_t drawn_generation_ = 0;
  std::chrono::steady_clock::time_point last_draw_{};
  bool frame_owed_ = false;
  bool status_row_ = false;
  StatusSource status_source_ = nullptr;
  void* status_context_ = nullptr;
  char status_[256] = "";
  char drawn_status_[256] = "";
  Cell drawn_[kScreenRows][kScreenColumns]{};
  Glyph drawn_glyphs_[kScreenRows][kScreenColumns]{};
  FrameWriter writer_;
};

}  // namespace peliotre
