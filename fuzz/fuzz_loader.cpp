// Any program file through the loader, the check pass and a few hundred
// interpreter steps: no crash and no access outside the store, the buffers
// or the memories (the sanitizers watch). The first byte chooses the form:
// a text program loaded with and without the check pass, or a
// ProgramImage whose text, line table and count come from the input.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/main_loop.h"
#include "core/system.h"
#include "script/interpreter.h"
#include "script/loader.h"

#include "fuzz_host.h"
#include "self_contained_program.h"

namespace {

using namespace peliotre;

void Ignore(void*, const char*) {}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
}

// An image from the input: the text from its start, the count from its last
// two bytes and as many line-table entries as the bytes before them give.
std::string ImageFrom(const uint8_t* data, size_t size) {
  std::string image(kImageSize, '\0');
  image[0] = static_cast<char>(kImageMark);
  if (size < 2) return image;
  const size_t table = 1 + kProgramTextSize;
  image[table + 2 * kLineTableSize] = static_cast<char>(data[size - 2]);
  image[table + 2 * kLineTableSize + 1] = static_cast<char>(data[size - 1]);
  size_t body = size - 2;
  size_t entries = body / 4 < kLineTableSize ? body / 4 : kLineTableSize;
  std::memcpy(&image[table], data + body - 2 * entries, 2 * entries);
  size_t text = body - 2 * entries;
  std::memcpy(&image[1], data, text < kProgramTextSize ? text : kProgramTextSize);
  return image;
}

ScriptedKeyboard* host_keyboard = nullptr;

void LoadAndRun(System& system, LoadMode mode) {
  if (system.slots.Open(slot::kReader, "FUZZ.PRG", 0) != 0) return;
  system.script.loader.mode = mode;
  LoadProgram(system);
  if (!system.options.program_running || !AllLinesRunOnTheirOwn(system.script.program)) return;
  for (int step = 0; step < 400 && system.options.program_running; ++step) {
    // Raise every interrupt event now and then.
    system.script.receive[0].reception_event = step % 7 == 0;
    system.script.receive[1].reception_event = step % 11 == 0;
    system.options.key_hit = step % 13 == 0;
    InterpreterStep(system);
    // RUN loads FUZZ.PRG again, or fails on any other name; a refused
    // load in Normal mode waits for a key.
    if (host_keyboard->Remaining() == 0) host_keyboard->TypeText(" ");
    StartRequestedProgram(system);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzHost host;
  host_keyboard = &host.keyboard;
  if (size == 0) return 0;
  auto system = std::make_unique<System>(host.platform);
  ConnectSubsystems(*system);
  system->script.sink = MessageSink{Ignore, nullptr};
  std::string path = host.directory + "/FUZZ.PRG";
  if (data[0] == kImageMark) {
    std::string image = ImageFrom(data + 1, size - 1);
    WriteFile(path, reinterpret_cast<const uint8_t*>(image.data()), image.size());
    LoadAndRun(*system, LoadMode::kQuietChecked);
  } else {
    WriteFile(path, data, size);
    LoadAndRun(*system, LoadMode::kQuietChecked);
    LoadAndRun(*system, LoadMode::kQuietUnchecked);
  }
  return 0;
}
