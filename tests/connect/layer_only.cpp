// Test programs of the operator's layer: nothing above it to connect.
#include "support/test_platform.h"

namespace peliotre::testing {

void ConnectTestSystem(System&) {}

}  // namespace peliotre::testing
