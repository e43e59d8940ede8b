// The interpreter's speed: commands per second of a tight GOTO/SWITCH loop,
// and what one main-loop turn costs with and without a running program.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/main_loop.h"
#include "core/system.h"
#include "script/interpreter.h"
#include "script/loader.h"

namespace {

using namespace peliotre;

const char* const kLoop =
    "LABEL \"LOOP\"\r\n"
    "SWITCH \"05,#1\"\r\n"
    "SWGOTO \"05\"\r\n"
    "GOTO \"LOOP\"\r\n"
    "END \"0\"\r\n";

void Ignore(void*, const char*) {}

// A System on the host's clock and files, keys that never come, and the
// program loaded and running.
struct Bench {
  explicit Bench(const char* program) {
    char pattern[] = "/tmp/peliotre-bench-XXXXXX";
    directory = mkdtemp(pattern);
    files = std::make_unique<DosFiles>(directory);
    platform = std::make_unique<Platform>(Platform{clock, keyboard, speaker, *files, idle, child});
    system = std::make_unique<System>(*platform);
    ConnectSubsystems(*system);
    system->script.sink = MessageSink{Ignore, nullptr};
    if (program == nullptr) return;
    std::FILE* file = std::fopen((directory + "/LOOP.PRG").c_str(), "wb");
    std::fputs(program, file);
    std::fclose(file);
    system->slots.Open(0, "LOOP.PRG", 0);
    system->script.loader.mode = LoadMode::kQuietChecked;
    LoadProgram(*system);
  }
  ~Bench() { std::filesystem::remove_all(directory); }

  std::string directory;
  SystemClock clock;
  ScriptedKeyboard keyboard;
  CountingSpeaker speaker;
  std::unique_ptr<DosFiles> files;
  PollIdleWaiter idle;
  PosixChildRunner child;
  std::unique_ptr<Platform> platform;
  std::unique_ptr<System> system;
};

void BM_GotoSwitchLoopCommands(benchmark::State& state) {
  Bench bench(kLoop);
  if (!bench.system->options.program_running) state.SkipWithError("the loop did not load");
  for (auto _ : state) InterpreterStep(*bench.system);
  state.SetItemsProcessed(state.iterations());
  state.counters["commands/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GotoSwitchLoopCommands);

void BM_MainLoopTurnWithProgram(benchmark::State& state) {
  Bench bench(kLoop);
  for (auto _ : state) MainLoopTurn(*bench.system);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MainLoopTurnWithProgram);

void BM_MainLoopTurnIdle(benchmark::State& state) {
  Bench bench(nullptr);
  for (auto _ : state) MainLoopTurn(*bench.system);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MainLoopTurnIdle);

// Loading and checking a program of 2,000 lines with labels and jumps: the
// check pass resolves every GOTO by a search over all lines.
void BM_LoadAndCheck(benchmark::State& state) {
  std::string program;
  for (int i = 0; i < 1000; ++i) {
    program += "LABEL \"L" + std::to_string(i) + "\"\r\n";
    program += "GOTO \"L" + std::to_string((i * 7) % 1000) + "\"\r\n";
  }
  program += "END \"0\"\r\n";
  Bench bench(nullptr);
  std::FILE* file = std::fopen((bench.directory + "/BIG.PRG").c_str(), "wb");
  std::fputs(program.c_str(), file);
  std::fclose(file);
  for (auto _ : state) {
    bench.system->slots.Open(0, "BIG.PRG", 0);
    bench.system->script.loader.mode = LoadMode::kQuietChecked;
    if (LoadProgram(*bench.system) != 0) state.SkipWithError("the program did not load");
  }
}
BENCHMARK(BM_LoadAndCheck)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
