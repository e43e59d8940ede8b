#include "core/command_dispatch.h"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <memory>

#include "core/main_loop.h"
#include "support/test_platform.h"

namespace peliotre {
namespace {

constexpr uint16_t kPrefix = 0x1C;

TEST(CommandDispatch, MenuPositionsMapToTheirLetters) {
  const char expected[] = "ZKALBMCNDOEPFQGRHSITJ";
  for (uint8_t position = 1; position <= 21; ++position)
    EXPECT_EQ(LetterOfMenuPosition(position), expected[position - 1]) << int(position);
  EXPECT_EQ(LetterOfMenuPosition(0), 0);
  EXPECT_EQ(LetterOfMenuPosition(22), 0);  // the blank entry is never chosen
}

// "Z" confirmed with "1" ends the main loop.
void TypeExitCommand(testing::TestSystem& system, const char* code) {
  system.host.keyboard.Type(kPrefix);
  system.host.keyboard.TypeText("Z");
  system.host.keyboard.TypeText(code);
  system.host.keyboard.TypeText("1");
}

void RunTurns(System& system, int turns) {
  for (int i = 0; i < turns && !system.exit_requested; ++i) MainLoopTurn(system);
}

TEST(CommandDispatch, CommandLetterAfterThePrefixRunsItsFunction) {
  testing::TestSystem system;
  TypeExitCommand(system, "");
  RunTurns(*system, 5);
  EXPECT_TRUE(system->exit_requested);
}

// PgUp and PgDn arrive as the prefix and 15h or 04h: letter P, which does
// nothing, so the next letter typed is a key again, not a menu command.
TEST(CommandDispatch, PageKeysAreLetterPAndDoNothing) {
  for (uint8_t code : {uint8_t{0x15}, uint8_t{0x04}}) {
    testing::TestSystem system;
    system.host.keyboard.Type(kPrefix);
    system.host.keyboard.Type(code);
    system.host.keyboard.TypeText("Z1");
    RunTurns(*system, 6);
    EXPECT_FALSE(system->exit_requested) << int(code);
    EXPECT_FALSE(system->options.menu_shown) << int(code);
    EXPECT_EQ(system->options.last_key, '1') << int(code);
  }
}

TEST(CommandDispatch, AccessCodeMustBeTypedExactly) {
  struct Case {
    const char* typed;
    bool runs;
  };
  const Case cases[] = {{"pw", true}, {"px", false}, {"PW", false}};
  for (const auto& c : cases) {
    testing::TestSystem system;
    system->options.access_code_length = 2;
    system->options.access_code[0] = 'p';
    system->options.access_code[1] = 'w';
    TypeExitCommand(system, c.typed);
    RunTurns(*system, 6);
    EXPECT_EQ(system->exit_requested, c.runs) << c.typed;
    EXPECT_EQ(system.host.speaker.beeps, c.runs ? 1 : 2) << c.typed;  // the prompt, and the refusal
  }
}

TEST(CommandDispatch, AccessCodeTypedTooSlowlyFails) {
  testing::TestSystem system;
  system->options.access_code_length = 2;
  system->options.access_code[0] = 'p';
  system->options.access_code[1] = 'w';
  system.host.keyboard.Type(kPrefix);
  system.host.keyboard.TypeText("Zp");  // the second key never comes
  uint64_t start = system.host.clock.TotalMicros();
  MainLoopTurn(*system);
  EXPECT_FALSE(system->exit_requested);
  EXPECT_EQ(system.host.speaker.beeps, 2);
  // Two changes of the seconds value: between one and two seconds, plus the
  // beep.
  double waited = static_cast<double>(system.host.clock.TotalMicros() - start) / 1e6;
  EXPECT_GE(waited, 1.0);
  EXPECT_LE(waited, 2.2);  // and the beeps
  // The wait kept the background running on every wake, and woke only as
  // the seconds changed, not every 10 ms.
  EXPECT_GE(system->background_steps, static_cast<unsigned long>(system.host.idle.waits));
  EXPECT_LE(system.host.idle.waits, 4);
}

// Keys as typed by a person: kPause makes one poll find nothing waiting.
class PausingKeyboard final : public Keyboard {
 public:
  static constexpr uint16_t kPause = 0xFFFF;
  explicit PausingKeyboard(std::initializer_list<uint16_t> keys) : keys_(keys) {}
  bool KeyWaiting() override {
    if (!keys_.empty() && keys_.front() == kPause) {
      keys_.pop_front();
      return false;
    }
    return !keys_.empty();
  }
  uint16_t ReadKey() override {
    if (keys_.empty() || keys_.front() == kPause) return 0;
    uint16_t key = keys_.front();
    keys_.pop_front();
    return key;
  }

 private:
  std::deque<uint16_t> keys_;
};

// A key that names no command, with nothing following at once: the menu is
// shown for the next key, and the terminal comes back as it was.
TEST(CommandDispatch, KeyNamingNoCommandShowsTheMenuForTheNext) {
  testing::TestPlatform host;
  PausingKeyboard keyboard{kPrefix, 'q', PausingKeyboard::kPause, 'G'};
  Platform platform{host.clock, keyboard, host.speaker, host.files, host.idle, host.child};
  auto system = testing::TestSystem::MakeConnected(platform);
  system->screen.cells.Write(5, 5, Cell{'x', 0x07});
  MainLoopTurn(*system);
  EXPECT_EQ(system->screen.cells.Read(5, 5).character, 'x');
  EXPECT_FALSE(system->options.menu_shown);
}

// F1 with an access code: the beep, the code, then the main menu.
TEST(CommandDispatch, FunctionKeyOneAsksForTheAccessCodeBeforeTheMenu) {
  struct Case {
    uint16_t second_code_key;
    uint8_t menu_position_after;
    int beeps;
  };
  const Case cases[] = {{'w', 3, 1}, {'x', 1, 2}};  // the right code opens the menu; a wrong one only beeps
  for (const auto& c : cases) {
    testing::TestPlatform host;
    PausingKeyboard keyboard{kPrefix, PausingKeyboard::kPause, 'p', c.second_code_key, 0x0A, 0x1B};
    Platform platform{host.clock, keyboard, host.speaker, host.files, host.idle, host.child};
    auto system = testing::TestSystem::MakeConnected(platform);
    system->options.access_code_length = 2;
    system->options.access_code[0] = 'p';
    system->options.access_code[1] = 'w';
    MainLoopTurn(*system);
    EXPECT_EQ(system->options.main_menu_position, c.menu_position_after) << char(c.second_code_key);
    EXPECT_EQ(host.speaker.beeps, c.beeps) << char(c.second_code_key);
  }
}

TEST(MainLoop, TypedKeysAreRememberedForPrograms) {
  testing::TestSystem system;
  system.host.keyboard.TypeText("a");
  MainLoopTurn(*system);
  EXPECT_EQ(system->options.last_key, 'a');
  EXPECT_TRUE(system->options.key_hit);
}

}  // namespace
}  // namespace peliotre
