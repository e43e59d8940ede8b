// The error suite that the numeric and the string memories share; their
// test files instantiate it with their cases.
#include "memory_program_fixture.h"

namespace peliotre::testing {

// The check pass refuses the line with the command's message; run without
// the check the command stops the program the same way.
TEST_P(MemoryErrors, StopWithTheCommandsMessage) {
  const MemoryErrorCase& c = GetParam();
  std::string mistake = std::string("\x1b[41m") + c.keyword + "mistake is found in the command\r\n";
  EXPECT_FALSE(Execute({c.line}, LoadMode::kQuietChecked));
  EXPECT_NE(messages.find(mistake), std::string::npos) << messages;
  EXPECT_NE(messages.find("00010\r\n"), std::string::npos) << "the failing line's index: " << messages;
  EXPECT_NE(messages.find(c.also_shown), std::string::npos) << messages;
  EXPECT_FALSE(running());

  EXPECT_FALSE(Execute({c.line}, LoadMode::kQuietUnchecked));
  EXPECT_NE(messages.find(mistake + "\x1b[m\x1b[41m error!! \r\n"), std::string::npos) << messages;
  EXPECT_FALSE(running());
}

}  // namespace peliotre::testing
