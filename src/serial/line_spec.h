#pragma once
// Line settings in the form of the command line: "115200,8N1",
// "9600,7E2,xon", "57600,8N1,rtscts": the rate, then optionally data bits,
// parity (N, E, O) and stop bits, then optionally the flow (none, xon,
// rtscts). What a spec leaves out keeps its stored value.
#include "serial/line_settings.h"

namespace peliotre {

inline constexpr uint32_t kHighestBaud = 4000000;

// Applies spec to line; false with the reason in *error (line unchanged).
bool ApplyLineSpec(const char* spec, LineSettings& line, const char** error);

}  // namespace peliotre
