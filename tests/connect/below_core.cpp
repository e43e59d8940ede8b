// Test programs below core: received bytes reach the log writer; there is no
// main loop, so modal waits run no background step.
#include "core/system.h"
#include "serial/log_capture.h"
#include "support/test_platform.h"

namespace peliotre::testing {

void ConnectTestSystem(System& system) {
  system.serial.hand_offs.log_byte = LogReceivedByte;
  system.serial.hand_offs.logs = LogsReceivedBytes;
}

}  // namespace peliotre::testing
