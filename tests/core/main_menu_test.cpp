#include <gtest/gtest.h>

#include "core/command_dispatch.h"
#include "core/menu_commands.h"
#include "support/test_platform.h"

namespace peliotre {
namespace {

constexpr uint16_t kUp = 0x0B, kDown = 0x0A, kRight = 0x0C, kEnter = 0x0D;

struct MenuCase {
  uint8_t start;
  std::vector<uint16_t> keys;
  uint8_t result;
  int beeps;
};

TEST(MainMenu, MovesChoosesAndBeeps) {
  const MenuCase cases[] = {
      {21, {kDown, kEnter}, 2, 0},
      {1, {kUp, kEnter}, 20, 0},
      {20, {kDown, kEnter}, 1, 0},
      {2, {kUp, kEnter}, 21, 0},
      {21, {kRight, kEnter}, 21, 1},  // the blank entry is never highlighted
      {3, {kRight, kEnter}, 4, 0},
      {4, {kRight, kEnter}, 3, 0},
      {1, {'u', 'j'}, 'J', 1},
      {1, {'z'}, 'Z', 0},
      {1, {0x1C, 'S'}, 'S', 1},  // a function key: its first code beeps
      {1, {0x1B}, 0x1B, 0},
  };
  for (const auto& c : cases) {
    testing::TestSystem system;
    system->options.main_menu_position = c.start;
    for (uint16_t key : c.keys) system.host.keyboard.Type(key);
    EXPECT_EQ(ShowMainMenu(*system), c.result) << int(c.start);
    EXPECT_EQ(system.host.speaker.beeps, c.beeps) << int(c.start);
  }
}

TEST(MainMenu, DrawsOverTheTerminalAndEscapeRemovesIt) {
  testing::TestSystem system;
  system->screen.cells.Write(5, 5, Cell{'x', 0x07});
  system.host.keyboard.Type(kRight);
  system.host.keyboard.TypeText("\x1b");
  EXPECT_EQ(ShowMainMenu(*system), 0x1B);
  EXPECT_EQ(system->options.main_menu_position, 2);
  EXPECT_EQ(system->screen.cells.Read(1, 1).character, 'E');   // "End of PELIOTRE  = Z"
  EXPECT_EQ(system->screen.cells.Read(0, 0).attribute, 0x30);  // cyan reverse frame
  EXPECT_EQ(system->screen.cells.Read(1, 41).attribute, 0x60);  // the highlight
  // ESC, as the dispatch gets it from the menu, puts the terminal back.
  system->options.menu_shown = true;
  system.host.keyboard.TypeText("\x1b");
  RunCommandDispatch(*system);
  EXPECT_EQ(system->screen.cells.Read(5, 5).character, 'x');
  EXPECT_FALSE(system->options.menu_shown);
}

}  // namespace
}  // namespace peliotre
