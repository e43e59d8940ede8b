// Shows a file of bytes through the escape-sequence interpreter on the host
// terminal, then keeps the terminal (redrawing after resizes) until "q" is
// typed or SIGTERM arrives. The end-to-end tests read the result in tmux.
//   screen_feed FILE [MORE_FILE]   MORE_FILE is shown after the key "n";
//   the key "z" hands the terminal to "stty -a > suspended.txt" and takes it
//   back, as the DOS shell does around a child program.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "screen/display.h"
#include "screen/renderer.h"
#include "screen/screen.h"
#include "screen/video.h"

namespace {

std::atomic<bool> stop{false};
void OnTerm(int) { stop.store(true); }

bool FeedFile(peliotre::Screen& screen, peliotre::TerminalRenderer& renderer, const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  unsigned char buffer[256];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    for (size_t i = 0; i < count; ++i) peliotre::DisplayByte(screen, buffer[i]);
    renderer.Render(screen.cells, false);
  }
  std::fclose(file);
  renderer.Render(screen.cells, true);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: screen_feed FILE [MORE_FILE]\n");
    return 2;
  }
  signal(SIGTERM, OnTerm);
  peliotre::Screen screen;
  peliotre::SetTextWindow(screen, 0, 24, 0, 79);
  peliotre::ClearWindow(screen);
  peliotre::SetTextWindow(screen, 0, 23, 0, 79);
  peliotre::TerminalRenderer renderer;
  if (!renderer.Open()) {
    std::fprintf(stderr, "screen_feed: no terminal\n");
    return 1;
  }
  if (!FeedFile(screen, renderer, argv[1])) {
    renderer.Close();
    std::fprintf(stderr, "screen_feed: cannot read %s\n", argv[1]);
    return 1;
  }
  while (!stop.load()) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 50) > 0) {
      char key = 0;
      if (read(STDIN_FILENO, &key, 1) <= 0 || key == 'q') break;
      if (key == 'n' && argc > 2) FeedFile(screen, renderer, argv[2]);
      if (key == 'z') {
        renderer.Suspend();
        int status = std::system("stty -a > suspended.txt");
        (void)status;
        renderer.Resume();
      }
    }
    renderer.Render(screen.cells, true);
  }
  renderer.Close();
  return 0;
}
