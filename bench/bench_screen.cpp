// Throughput of the screen: bytes of mixed text and escape sequences through
// DisplayByte into the cell model, and on through the renderer into a
// terminal (a pty whose other side is drained).
#include <benchmark/benchmark.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "screen/display.h"
#include "screen/renderer.h"
#include "screen/screen.h"
#include "screen/video.h"

namespace {

// What a host session looks like: coloured prompts and listings, cursor
// addressing, line erases, tabs, Japanese text, scrolling.
std::string MixedStream() {
  std::string stream;
  const char* const pieces[] = {
      "\x1b[32muser@host\x1b[m:\x1b[34m~/src\x1b[m$ ls -l\r\n",
      "-rw-r--r-- 1 user user  4096 Dec 22 07:00 \x1b[1;36mREADME.TXT\x1b[0m\r\n",
      "\x1b[5;20H\x1b[K\x1b[7mStatus\x1b[m\tready\x1b[24;1H",
      "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd \x8a\xbf\x8e\x9a \xb6\xc0\xb6\xc5\r\n",
      "The quick brown fox jumps over the lazy dog 0123456789.\r\n",
      "\x1b[s\x1b[1;60H\x1b[33m12:34:56\x1b[m\x1b[u",
      "\x1b[2A\x1b[10C\x1b[1K\x1b[B\r\n",
  };
  while (stream.size() < 256 * 1024)
    for (const char* piece : pieces) stream += piece;
  return stream;
}

std::string PlainStream() {
  std::string stream;
  while (stream.size() < 256 * 1024) stream += "Plain text line of a long listing, seventy-two characters or so....\r\n";
  return stream;
}

void PrepareScreen(peliotre::Screen& screen) {
  peliotre::SetTextWindow(screen, 0, 23, 0, 79);
  peliotre::ClearWindow(screen);
}

void Feed(peliotre::Screen& screen, const std::string& stream, size_t from, size_t length) {
  for (size_t i = from; i < from + length; ++i) peliotre::DisplayByte(screen, static_cast<uint8_t>(stream[i]));
}

void BM_DisplayByteMixed(benchmark::State& state) {
  static const std::string stream = MixedStream();
  peliotre::Screen screen;
  PrepareScreen(screen);
  for (auto _ : state) Feed(screen, stream, 0, stream.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_DisplayByteMixed);

void BM_DisplayBytePlainText(benchmark::State& state) {
  static const std::string stream = PlainStream();
  peliotre::Screen screen;
  PrepareScreen(screen);
  for (auto _ : state) Feed(screen, stream, 0, stream.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_DisplayBytePlainText);

// As the terminal runs: the rows that scroll off kept in the history.
void BM_DisplayBytePlainTextKeepingHistory(benchmark::State& state) {
  static const std::string stream = PlainStream();
  peliotre::Screen screen;
  screen.history.SetCapacity(peliotre::kDefaultHistoryRows);
  PrepareScreen(screen);
  for (auto _ : state) Feed(screen, stream, 0, stream.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_DisplayBytePlainTextKeepingHistory);

// Runs of 256 bytes, as the main loop takes them from a port's ring.
void FeedRuns(benchmark::State& state, const std::string& stream) {
  peliotre::Screen screen;
  PrepareScreen(screen);
  const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
  constexpr size_t kRun = 256;
  for (auto _ : state)
    for (size_t from = 0; from < stream.size(); from += kRun)
      peliotre::DisplayBytes(screen, bytes + from, std::min(kRun, stream.size() - from));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

void BM_DisplayBytesMixed(benchmark::State& state) {
  static const std::string stream = MixedStream();
  FeedRuns(state, stream);
}
BENCHMARK(BM_DisplayBytesMixed);

void BM_DisplayBytesPlainText(benchmark::State& state) {
  static const std::string stream = PlainStream();
  FeedRuns(state, stream);
}
BENCHMARK(BM_DisplayBytesPlainText);

// A terminal to draw on: the pty's other side is read and thrown away.
class DrainedPty {
 public:
  DrainedPty() {
    winsize size{};
    size.ws_row = 30;
    size.ws_col = 100;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    drain_ = std::thread([this] {
      char buffer[65536];
      while (!stop_.load() && read(master_, buffer, sizeof buffer) > 0) {
      }
    });
  }
  ~DrainedPty() {
    stop_.store(true);
    if (slave_ >= 0) close(slave_);
    if (drain_.joinable()) drain_.join();
    if (master_ >= 0) close(master_);
  }
  int slave() const { return slave_; }

 private:
  int master_ = -1, slave_ = -1;
  std::atomic<bool> stop_{false};
  std::thread drain_;
};

// The main loop's shape: a turn takes a chunk of received bytes and asks
// for a (rate-limited) draw.
void RenderThroughPty(benchmark::State& state, const std::string& stream, bool force_every_chunk) {
  setenv("TERM", "xterm-256color", 0);
  DrainedPty pty;
  peliotre::TerminalRenderer renderer;
  if (pty.slave() < 0 || !renderer.Open(pty.slave(), pty.slave())) {
    state.SkipWithError("no pty");
    return;
  }
  peliotre::Screen screen;
  PrepareScreen(screen);
  const size_t chunk = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    for (size_t from = 0; from + chunk <= stream.size(); from += chunk) {
      Feed(screen, stream, from, chunk);
      renderer.Render(screen.cells, force_every_chunk);
    }
    renderer.Render(screen.cells, true);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (stream.size() / chunk) * chunk));
  renderer.Close();
}

void BM_RenderMixedRateLimited(benchmark::State& state) {
  static const std::string stream = MixedStream();
  RenderThroughPty(state, stream, false);
}
BENCHMARK(BM_RenderMixedRateLimited)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

// Worst case: a draw after every chunk, as if the loop went idle each turn.
void BM_RenderMixedEveryChunk(benchmark::State& state) {
  static const std::string stream = MixedStream();
  RenderThroughPty(state, stream, true);
}
BENCHMARK(BM_RenderMixedEveryChunk)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
