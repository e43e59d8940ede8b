// The replay reader on any bytes: it accepts a recording or names what is
// wrong, and every chunk it lists lies inside the file, in time order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/replay_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace peliotre;
  for (int port = 0; port < 2; ++port) {
    std::vector<ReplayChunk> chunks;
    std::string error;
    bool accepted = ParseReplay(data, size, port, &chunks, &error);
    if (!accepted) {
      if (error.empty()) std::abort();  // a refusal always says why
      continue;
    }
    uint32_t last = 0;
    for (const ReplayChunk& chunk : chunks) {
      if (chunk.length == 0 || chunk.length > kReplayLargestChunk) std::abort();
      if (chunk.offset < kReplayHeaderSize || chunk.offset + chunk.length > size) std::abort();
      if (chunk.time_ms < last) std::abort();
      last = chunk.time_ms;
    }
  }
  return 0;
}
