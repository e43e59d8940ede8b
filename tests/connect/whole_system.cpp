// Test programs that link core: the System is connected as the host does.
#include "core/main_loop.h"
#include "support/test_platform.h"

namespace peliotre::testing {

void ConnectTestSystem(System& system) { ConnectSubsystems(system); }

}  // namespace peliotre::testing
