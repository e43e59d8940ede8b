// Arbitrary bytes from the sender into a running receive: no crash, no
// access outside the block buffer or the file name, and the step always
// returns (the sanitizers watch). The first byte chooses the protocol;
// the rest arrives in pieces whose sizes the input gives, with the clock
// moving on between them so that time-outs happen too.
#include <stdlib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/main_loop.h"
#include "core/system.h"
#include "platform/serial_device.h"
#include "serial/uart.h"
#include "transfer/binary_download.h"

#include "fuzz_host.h"
#include "ui/modal_wait.h"

namespace {

using namespace peliotre;

FuzzHost& TheHost() {
  static FuzzHost host;
  return host;
}

void EmptyDirectory(const std::string& directory) {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) std::filesystem::remove_all(entry.path());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  FuzzHost& host = TheHost();
  EmptyDirectory(host.directory);
  auto system = std::make_unique<System>(host.platform);
  ConnectSubsystems(*system);
  MemoryDevice& line = AttachMemoryDevice(*system, 0);
  AttachMemoryDevice(*system, 1);
  InstallPorts(*system);
  ProgramPorts(*system);
  auto protocol = static_cast<ProtocolChoice>(1 + data[0] % 5);
  StartBinaryDownload(*system, protocol, "FUZZ.BIN");
  size_t at = 1;
  for (int piece = 0; at < size && system->transfer.receive_running && piece < 4096; ++piece) {
    size_t length = 1 + data[at] * 8u;
    ++at;
    if (length > size - at) length = size - at;
    line.Feed(data + at, length);
    at += length;
    for (int turn = 0; turn < 8 && system->transfer.receive_running; ++turn) {
      ServicePort(*system, 0);
      BackgroundStep(*system);
    }
    line.output_count = 0;
    host.clock.Advance(std::chrono::milliseconds(700));
  }
  UninstallPorts(*system);
  return 0;
}
