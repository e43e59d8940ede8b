#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/menu_commands.h"
#include "support/test_platform.h"

namespace peliotre {
namespace {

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
    if (!peek->rows.empty()) return;
    for (int row = 0; row < 24; ++row) peek->rows.push_back(Row(*peek->system, row));
    peek->system.host.keyboard.TypeText("\r");
  }
};

TEST(HelpScreen, ShowsFunctionKeysPortAndStatusWord) {
  HelpPeek peek;
  peek.system->options.current_port = 1;
  peek.system->options.status_word = 0x8101;
  peek.system.host.clock.SetOnAdvance(HelpPeek::OnWait, &peek);
  peek.system->screen.cells.Write(20, 3, Cell{'x', 0x07});
  CommandHelp(*peek.system);
  ASSERT_EQ(peek.rows.size(), 24u);
  EXPECT_EQ(peek.rows[0], " Enter = END");
  EXPECT_EQ(peek.rows[1], " [f 1] = Main menu");
  EXPECT_EQ(peek.rows[10], " [f10] = DOS");
  EXPECT_EQ(peek.rows[12], " C:\\COMMAND.COM");
  EXPECT_EQ(peek.rows[14], " COM2= main");
  EXPECT_EQ(peek.rows[15], " 1000000100000001");
  EXPECT_EQ(peek.system->screen.cells.Read(20, 3).character, 'x');  // put back after Enter
}

TEST(HelpScreen, OnlyEnterEndsIt) {
  testing::TestSystem system;
  system.host.keyboard.TypeText("ab\x1b\r");
  CommandHelp(*system);
  EXPECT_EQ(system.host.keyboard.Remaining(), 0u);
}

}  // namespace
}  // namespace peliotre
