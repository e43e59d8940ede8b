/*
 * Runs the help screen on a simulated host and reads back the character cells it draws.
 * CommandHelp returns once it reads Enter, so a test either queues its keys beforehand or hooks
 * into the wait: a clock callback or the background step captures rows and then types the Enter
 * that lets the call return. Rows are compared by position, and the transfer panel is read from
 * column 45 on.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/menu_commands.h"
#include "support/test_platform.h"

namespace peliotre {
namespace {

// A cell holding zero counts as a blank, and blanks at the end are dropped. A row can therefore be
// shorter than 45 characters, in which case substr(45) throws.
std::string Row(System& system, int row) {
  std::string text;
  for (int column = 0; column < 80; ++column) {
    uint8_t c = system.screen.cells.Read(row, column).character;
    text += c ? static_cast<char>(c) : ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The screen as the help screen shows it while it waits, then Enter.
struct HelpPeek {
  testing::TestSystem system;
  std::vector<std::string> rows;
  static void OnWait(void* context) {
    auto* peek = static_cast<HelpPeek*>(context);
    // The clock calls this again and again while the screen waits; filled rows mean that the
    // picture is taken and the Enter typed.
    if (!peek->rows.empty()) return;
    for (int row = 0; row < 24; ++row) peek->rows.push_back(Row(*peek->system, row));
    peek->system.host.keyboard.TypeText("\r");
  }
};

TEST(HelpScreen, ShowsFunctionKeysPortAndStatusWord) {
  HelpPeek peek;
  // Ports count from zero, so 1 is COM2, the port that row 14 names as main.
  peek.system->options.current_port = 1;
  // Row 15 shows the word in binary, highest bit first: 8101h is 1000 0001 0000 0001.
  peek.system->options.status_word = 0x8101;
  peek.system.host.clock.SetOnAdvance(HelpPeek::OnWait, &peek);
  // A mark on the screen before the help covers it, to see that the old contents return.
  peek.system->screen.cells.Write(20, 3, Cell{'x', 0x07});
  std::snprintf(peek.system->serial.port[0].device_path, 64, "rfc2217://lab:2001");
  CommandHelp(*peek.system);
  ASSERT_EQ(peek.rows.size(), 24u);
  EXPECT_EQ(peek.rows[0], " Enter = END");
  EXPECT_EQ(peek.rows[1], " [f 1] = Main menu");
  EXPECT_EQ(peek.rows[10], " [f10] = DOS");
  EXPECT_EQ(peek.rows[12], " C:\\COMMAND.COM");
  // Beside the port lines, what each port is.
  EXPECT_EQ(peek.rows[14], " COM2= main                  COM1 = rfc2217 lab:2001");
  EXPECT_EQ(peek.rows[15], " 1000000100000001            COM2 = none");
  EXPECT_EQ(peek.system->screen.cells.Read(20, 3).character, 'x');  // put back after Enter
}

TEST(HelpScreen, OnlyEnterEndsIt) {
  testing::TestSystem system;
  system.host.keyboard.TypeText("ab\x1b\r");
  CommandHelp(*system);
  // Had a, b or Esc ended the screen, the keys after it would still be waiting.
  EXPECT_EQ(system.host.keyboard.Remaining(), 0u);
}

// A transfer that ends while the help screen is open: the panel turns into
// its outcome (direction, counts, result), the status word follows.
struct EndingTransfer {
  // The background step receives just the System, so its state is static. Nothing resets it, so
  // another test needs a struct of its own.
  static inline int steps = 0;
  static inline std::vector<std::string> rows;
  static void Step(System& system) {
    // The transfer ends at step 10 and the rows are read at step 100, which leaves the help screen
    // many rounds to draw the outcome.
    if (++steps == 10) {
      TransferState& t = system.transfer;
      t.receive_running = false;
      t.outcome.result = TransferResult::kCancelledByPeer;
      std::strcpy(t.outcome.name, "DATA.BIN");
      t.outcome.bytes = 2048;
      t.outcome.blocks = 2;
      system.options.status_word = 0x0100;
    }
    if (steps == 100) {
      for (int row = 0; row < 24; ++row) rows.push_back(Row(system, row));
      static_cast<testing::TestSystem*>(system.host_context)->host.keyboard.TypeText("\r");
    }
  }
};

TEST(HelpScreen, ThePanelLeftOpenShowsHowTheTransferEnded) {
  testing::TestSystem system;
  // Step casts this pointer back to type the Enter, so it must be set before the help screen
  // opens.
  system->host_context = &system;
  system->background_step = EndingTransfer::Step;
  system->transfer.receive_running = true;
  system->transfer.blocks = 1;
  std::strcpy(system->transfer.file_name, "DATA.BIN");
  system->options.status_word = 0x0200;
  CommandHelp(*system);
  const std::vector<std::string>& rows = EndingTransfer::rows;
  ASSERT_EQ(rows.size(), 24u);
  EXPECT_EQ(rows[3].substr(45), "file name: DATA.BIN");
  // The 2 comes from the outcome; the running transfer had counted 1.
  EXPECT_EQ(rows[4].substr(45), "blocks   : 2");
  EXPECT_EQ(rows[7].substr(45), "data   : 2048");
  EXPECT_EQ(rows[12].substr(45), " Binary download");
  EXPECT_EQ(rows[13].substr(45), "failed: cancelled by the sender");
  EXPECT_EQ(rows[15], " 0000000100000000            COM2 = none");
}


// With no transfer the help screen sleeps until a key: no sleep of it has a
// time limit, however long the operator reads.
TEST(HelpScreen, WithNothingRunningItSleepsUntilAKey) {
  testing::TestSystem system;
  // The callback captures nothing, so it reaches the system through this static pointer.
  static testing::TestSystem* typed_into;
  typed_into = &system;
  system.host.clock.SetOnAdvance(
      [](void*) {
        // The Enter comes after three simulated seconds, long enough for a sleep with a time limit
        // to show up in timed_waits. The check for waiting keys keeps it from being typed twice.
        if (typed_into->host.clock.TotalMicros() > 3'000'000 && typed_into->host.keyboard.Remaining() == 0)
          typed_into->host.keyboard.TypeText("\r");
      },
      nullptr);
  CommandHelp(*system);
  system.host.clock.SetOnAdvance(nullptr, nullptr);
  EXPECT_GT(system.host.idle.waits, 0);
  EXPECT_EQ(system.host.idle.timed_waits, 0);
}

// The progress panel is drawn again as soon as the transfer has moved.
struct MovingTransfer {
  static inline int steps = 0;
  static inline std::string data_row;
  static void Step(System& system) {
    ++steps;
    // The count moves from 1024 to 4096 at step 3 and the row is read at step 6, so the panel has
    // three steps to catch up.
    if (steps == 3) system.transfer.byte_count = 4096;
    if (steps == 6) {
      data_row = Row(system, 7);
      static_cast<testing::TestSystem*>(system.host_context)->host.keyboard.TypeText("\r");
    }
  }
};

TEST(HelpScreen, ThePanelFollowsTheTransfersProgress) {
  testing::TestSystem system;
  system->host_context = &system;
  system->background_step = MovingTransfer::Step;
  system->transfer.receive_running = true;
  system->transfer.byte_count = 1024;
  CommandHelp(*system);
  // Stops the test before substr would throw on a short row.
  ASSERT_GE(MovingTransfer::data_row.size(), 45u);
  EXPECT_EQ(MovingTransfer::data_row.substr(45), "data   : 4096");
}

}  // namespace
}  // namespace peliotre
