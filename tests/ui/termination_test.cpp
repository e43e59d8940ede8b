#include "common/termination.h"

#include <gtest/gtest.h>

#include <string>

#include "common/file_slots.h"
#include "support/test_platform.h"
#include "ui/character_reader.h"
#include "ui/modal_wait.h"

namespace peliotre::testing {
namespace {

class TerminationTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ClearTerminationRequest();
    SetOrderlyExit(nullptr);
  }
  TestSystem sys;
};

// A signal in the middle of a long file ends the reading at the next byte.
TEST_F(TerminationTest, CharacterReaderEndsAtTheNextByte) {
  sys.host.directory.Write("LONG.TXT", std::string(100000, 'x'));
  ASSERT_EQ(sys->slots.Open(slot::kReader, "LONG.TXT", 0), 0);
  int bytes = 0;
  CharacterReader reader;
  reader.context = &bytes;
  reader.on_byte = [](System&, uint8_t, void* context) {
    if (++*static_cast<int*>(context) == 10) RequestTermination();
    return true;
  };
  EXPECT_EQ(RunCharacterReader(*sys, reader), 0);
  EXPECT_EQ(bytes, 10);
  EXPECT_FALSE(sys->slots.IsOpen(slot::kReader));
}

// Keys piling up in a dialog do not hold the exit back.
TEST_F(TerminationTest, WaitForKeyEndsTheDialogAsByEscape) {
  sys.host.keyboard.TypeText("xxxxxxxxxx");
  RequestTermination();
  EXPECT_EQ(WaitForKeyCode(*sys), 0x1B);
  EXPECT_EQ(sys.host.keyboard.Remaining(), 10u);
}

// The installed exit runs once, even when its own waits ask again.
TEST_F(TerminationTest, OrderlyExitRunsOnce) {
  static int exits;
  exits = 0;
  SetOrderlyExit([](System& system) {
    ++exits;
    EXPECT_TRUE(StopForTermination(system));
  });
  EXPECT_FALSE(StopForTermination(*sys));
  RequestTermination();
  EXPECT_TRUE(StopForTermination(*sys));
  EXPECT_TRUE(StopForTermination(*sys));
  EXPECT_EQ(exits, 1);
}

}  // namespace
}  // namespace peliotre::testing
