#pragma once
// The working copy of the line settings that dialogs and the settings text edit.
#include <cstdint>
#include "serial/line_settings.h"

namespace peliotre {

// The working copy that dialogs and the settings text edit, its save copy
// and the status string built from it.
struct LineSettingsWork {
  WorkingSettings working;
  LineSettings saved;
  // 18 characters, CR LF and a NUL.
  char status_string[21] = "B1200-C8-S1-PN--XY\r\n";
  // The item the settings dialog highlights; 1 at each command F.
  uint8_t dialog_highlight = 1;
};

}  // namespace peliotre
