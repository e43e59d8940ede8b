// Any HPRI and ED12 contents through their readers: values cut at their
// capacity, no write outside the option buffers or the twelve lines. The
// first byte chooses the reader.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/main_loop.h"
#include "core/startup_files.h"
#include "core/system.h"
#include "serial/line_settings_text.h"

#include "fuzz_host.h"

namespace {

using namespace peliotre;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzHost host;
  if (size == 0) return 0;
  auto system = std::make_unique<System>(host.platform);
  ConnectSubsystems(*system);
  if (data[0] & 1) {
    Ed12Reader ed12(system->twelve_lines);
    for (size_t i = 1; i < size && ed12.Feed(data[i]); ++i) {
    }
  } else {
    HpriReader hpri(system->startup, system->options, system.get(), ApplySettingsTextToBothPorts);
    for (size_t i = 1; i < size; ++i) hpri.Feed(data[i]);
    hpri.Finish();
  }
  return 0;
}
