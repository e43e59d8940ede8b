// Any settings text (HPRI item R, the line settings dialog, RSSET) checked,
// applied to the working copy and to a port, and its status string built.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/main_loop.h"
#include "core/system.h"
#include "serial/line_settings_text.h"

#include "fuzz_host.h"

namespace {

using namespace peliotre;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzHost host;
  std::string text(reinterpret_cast<const char*>(data), size);
  auto system = std::make_unique<System>(host.platform);
  ConnectSubsystems(*system);
  ParseSettingsText(*system, text.c_str(), SettingsTextMode::kCheck);
  ParseSettingsText(*system, text.c_str(), SettingsTextMode::kApplyToWorking);
  ParseSettingsText(*system, text.c_str(), SettingsTextMode::kApplyToPort, 1);
  ApplySettingsTextToBothPorts(*system, text.c_str());
  BuildStatusString(system->line_work);
  return 0;
}
