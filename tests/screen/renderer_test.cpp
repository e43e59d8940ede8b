#include "screen/renderer.h"

#include "screen/terminal_model.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace peliotre {
namespace {

// Descriptors of this process that reach the device and would survive exec.
int InheritableDescriptorsOf(dev_t device, int except) {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  while (dirent* entry = readdir(dir)) {
    int fd = std::atoi(entry->d_name);
    if (entry->d_name[0] == '.' || fd == except || fd == dirfd(dir)) continue;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode) || info.st_rdev != device) continue;
    if (!(fcntl(fd, F_GETFD) & FD_CLOEXEC)) ++count;
  }
  closedir(dir);
  return count;
}

// A pty of a given size standing for the host terminal; what the renderer
// writes can be read from the master side.
struct PseudoTerminal {
  explicit PseudoTerminal(int rows = 25, int columns = 80) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(terminal, TIOCSWINSZ, &size);
    setenv("TERM", "xterm", 1);
  }
  ~PseudoTerminal() {
    if (terminal >= 0) close(terminal);
    if (master >= 0) close(master);
  }
  // Everything written so far, waiting up to wait_ms for the first bytes.
  std::string Output(int wait_ms) {
    std::string text;
    pollfd ready{master, POLLIN, 0};
    while (poll(&ready, 1, text.empty() ? wait_ms : 20) > 0) {
      char buffer[4096];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }
  int master = -1, terminal = -1;
};

Cell Letter(char letter) { return Cell{static_cast<uint8_t>(letter), 0x07}; }

TEST(TerminalRenderer, AFrameTooEarlyIsOwedAndDrawnOnceDue) {
  PseudoTerminal pty;
  ASSERT_GE(pty.terminal, 0);
  TerminalRenderer renderer;
  ASSERT_TRUE(renderer.Open(pty.terminal, pty.terminal));
  CellStore cells;
  renderer.Render(cells, true);
  pty.Output(200);
  EXPECT_EQ(renderer.FrameDueInMs(), -1);

  // Straight after a frame the next change waits: nothing goes out, and the
  // idle wait learns when to come back.
  cells.Write(2, 7, Letter('A'));
  renderer.Render(cells, true);
  cells.Write(3, 7, Letter('Q'));
  renderer.Render(cells, false);
  int due = renderer.FrameDueInMs();
  EXPECT_GE(due, 1);
  EXPECT_LE(due, 17);
  std::string first = pty.Output(200);
  EXPECT_NE(first.find('A'), std::string::npos);
  EXPECT_EQ(first.find('Q'), std::string::npos);

  EXPECT_EQ(renderer.FrameDueInMs(), 0);  // reading the output took longer than a frame
  renderer.Render(cells, false);
  EXPECT_NE(pty.Output(200).find('Q'), std::string::npos);
  EXPECT_EQ(renderer.FrameDueInMs(), -1);

  // Forced, a change is drawn at once however soon after the last frame.
  cells.Write(4, 7, Letter('Y'));
  renderer.Render(cells, true);
  cells.Write(4, 7, Letter('Z'));
  renderer.Render(cells, true);
  EXPECT_NE(pty.Output(200).find('Z'), std::string::npos);
  EXPECT_EQ(renderer.FrameDueInMs(), -1);

  // Nothing changed: no frame is owed, so an idle wait has no time-out.
  renderer.Render(cells, false);
  EXPECT_EQ(renderer.FrameDueInMs(), -1);
  renderer.Close();
}

// Row 0 as a terminal shows it after all the renderer wrote.
std::vector<TerminalModel::Cell> ShownRow(const std::string& output) {
  TerminalModel terminal(25, 80);
  terminal.Feed(output);
  return terminal.Row(0);
}

void WriteRow(CellStore& cells, const std::string& bytes, uint8_t attribute = 0x07) {
  for (size_t i = 0; i < bytes.size(); ++i)
    cells.Write(0, static_cast<int>(10 + i), Cell{static_cast<uint8_t>(bytes[i]), attribute});
}

// Only the glyphs that changed are drawn again; wide characters that come,
// go or move leave the terminal's row as a full drawing of it would.
TEST(TerminalRenderer, AChangedRowEndsAsAFullDrawingOfItWould) {
  struct Case {
    const char* name;
    std::string before, after;
    uint8_t after_attribute;
  };
  const std::string kanji = "\x88\x9F", other_kanji = "\x88\xA0";
  const Case cases[] = {
      {"NarrowToWide", "AB", kanji, 0x07},
      {"WideToNarrow", kanji, "AB", 0x07},
      {"WideMovesLeft", "x" + kanji, kanji + "y", 0x07},
      {"WideMovesRight", kanji + "y", "x" + kanji, 0x07},
      {"TrailByteOnly", kanji + kanji, kanji + other_kanji, 0x07},
      {"ColourOnly", kanji + "AB", kanji + "AB", 0x1E},
      {"LeadWithoutTrail", kanji + "z", "\x88" + std::string("  "), 0x07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TerminalModel::Cell> changed, fresh;
    {
      PseudoTerminal pty;
      ASSERT_GE(pty.terminal, 0);
      TerminalRenderer renderer;
      ASSERT_TRUE(renderer.Open(pty.terminal, pty.terminal));
      CellStore cells;
      WriteRow(cells, c.before);
      renderer.Render(cells, true);
      WriteRow(cells, c.after, c.after_attribute);
      renderer.Render(cells, true);
      changed = ShownRow(pty.Output(100));
      renderer.Close();
    }
    {
      PseudoTerminal pty;
      TerminalRenderer renderer;
      ASSERT_TRUE(renderer.Open(pty.terminal, pty.terminal));
      CellStore cells;
      WriteRow(cells, c.after, c.after_attribute);
      renderer.Render(cells, true);
      fresh = ShownRow(pty.Output(100));
      renderer.Close();
    }
    EXPECT_EQ(changed, fresh);
  }
}

// The history view draws a screen of its own over the live one: whichever
// of the two comes, it is drawn, even when both have changed equally often.
TEST(TerminalRenderer, AnotherScreenIsDrawnThoughItChangedAsOftenAsTheLastOne) {
  PseudoTerminal pty;
  ASSERT_GE(pty.terminal, 0);
  TerminalRenderer renderer;
  ASSERT_TRUE(renderer.Open(pty.terminal, pty.terminal));
  CellStore live, cover;
  WriteRow(live, "live");
  WriteRow(cover, "view");
  ASSERT_EQ(live.generation(), cover.generation());
  TerminalModel terminal(25, 80);
  auto row_text = [&terminal] {
    std::string text;
    for (int column = 10; column < 14; ++column) text += static_cast<char>(terminal.Row(0)[column].code);
    return text;
  };
  for (const CellStore* shown : {&live, &cover, &live}) {
    renderer.Render(*shown, true);
    terminal.Feed(pty.Output(100));
    EXPECT_EQ(row_text(), shown == &live ? "live" : "view");
  }
  renderer.Close();
}

void FixedStatus(void* context, char* text, int size) {
  std::snprintf(text, static_cast<size_t>(size), "%s", static_cast<const char*>(context));
}

TEST(TerminalRenderer, TheRowUnderTheScreenShowsTheStatusOnlyWhenThereIsOne) {
  struct Case {
    int rows;
    bool status_row;
  };
  for (Case c : {Case{25, false}, Case{26, true}, Case{40, true}}) {
    SCOPED_TRACE(c.rows);
    PseudoTerminal pty(c.rows, 80);
    ASSERT_GE(pty.terminal, 0);
    TerminalRenderer renderer;
    ASSERT_TRUE(renderer.Open(pty.terminal, pty.terminal));
    char status[] = "STATUS-WORDS";
    renderer.SetStatusSource(FixedStatus, status);
    CellStore cells;
    renderer.Render(cells, true);
    EXPECT_EQ(renderer.has_status_row(), c.status_row);
    EXPECT_EQ(pty.Output(200).find("STATUS-WORDS") != std::string::npos, c.status_row);
    renderer.Close();
  }
}

TEST(TerminalRenderer, ItsCopiesOfTheTerminalAreClosedForChildPrograms) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(terminal, TIOCSWINSZ, &size);
  setenv("TERM", "xterm", 1);
  struct stat info;
  ASSERT_EQ(fstat(terminal, &info), 0);

  TerminalRenderer renderer;
  ASSERT_TRUE(renderer.Open(terminal, terminal));
  EXPECT_EQ(InheritableDescriptorsOf(info.st_rdev, terminal), 0);
  renderer.Close();
  close(terminal);
  close(master);
}

}  // namespace
}  // namespace peliotre
