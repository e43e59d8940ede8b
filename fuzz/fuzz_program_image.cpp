// Any ProgramImage: the soundness check must refuse every image whose codes,
// arguments or jump references lie outside their areas, and an image it
// accepts must then run a few hundred steps without leaving the store. Only
// images made of commands that compute, branch, draw or talk to the (absent)
// lines are run: the others start programs, touch files or the clock, or wait
// for the operator, which an input must not make the fuzzer do.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/main_loop.h"
#include "core/system.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/loader.h"

#include "fuzz_host.h"
#include "self_contained_program.h"

namespace {

using namespace peliotre;

void Ignore(void*, const char*) {}

// The input fills the text first, then the count, then the line table, so
// that short inputs reach all three.
void StoreFrom(const uint8_t* data, size_t size, ProgramStore& program) {
  size_t text = size < kProgramTextSize ? size : kProgramTextSize;
  std::memcpy(program.text, data, text);
  if (size >= 2) program.command_count = static_cast<uint16_t>(data[size - 2] | data[size - 1] << 8);
  size_t at = 0;
  for (unsigned line = 0; line < kLineTableSize && at + 1 < size; ++line, at += 2)
    program.line_table[line] = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzHost host;
  auto system = std::make_unique<System>(host.platform);
  ConnectSubsystems(*system);
  system->script.sink = MessageSink{Ignore, nullptr};
  StoreFrom(data, size, system->script.program);
  if (!ImageIsSound(system->script.program) || !AllLinesRunOnTheirOwn(system->script.program)) return 0;
  system->options.program_running = true;
  for (int step = 0; step < 300 && system->options.program_running; ++step) MainLoopTurn(*system);
  return 0;
}
