#include <gtest/gtest.h>

#include <string>

#include "core/command_dispatch.h"
#include "core/system.h"
#include "serial/serial_fixture.h"
#include "support/case_names.h"
#include "ui/key_reader.h"

namespace peliotre {
namespace {

constexpr char kEsc = 0x1B;

class SettingsDialog : public ::testing::Test {
 public:
  System& sys() { return f.system(); }
  void Type(const std::string& keys) {
    for (char c : keys) f.sys.host.keyboard.Type(static_cast<uint8_t>(c));
  }
  // F3, then the answers.
  void F3(const std::string& answers) {
    f.sys.host.keyboard.TypeScan(scan::kF1 + 2);
    Type(answers);
    ReadKeyCode(sys());  // the prefix, as the main loop reads it
    RunCommandDispatch(sys());
  }
  LineSettings Stored(int port) { return sys().serial.port[port].stored; }

  testing::SerialFixture f;
};

TEST_F(SettingsDialog, BaudChangeAppliedOnCompletion) {
  // Looks at the dialog each time it waits for a key.
  struct Peek {
    SettingsDialog* test;
    std::string status;
    static void OnAdvance(void* context) {
      auto* peek = static_cast<Peek*>(context);
      std::string row = peek->test->f.Row(10);
      if (row.size() > 30) peek->status = row.substr(30);
    }
  } peek{this, ""};
  f.sys.host.clock.SetOnAdvance(&Peek::OnAdvance, &peek);
  F3("1166");
  EXPECT_EQ(peek.status.substr(0, 18), "B19200C8-S1-PNO-XN");
  EXPECT_EQ(Stored(0).baud_index, 9);
  EXPECT_EQ(f.line(0).format.baud, 19200u);
  EXPECT_EQ(Stored(1), LineSettings{});
  EXPECT_EQ(std::string(sys().line_work.status_string), "B19200C8-S1-PNO-XN\r\n");
  EXPECT_EQ(f.sys.host.keyboard.Remaining(), 0u);
}

struct ItemCase {
  std::string answers;  // after the port
  LineSettings expected;
};

class SettingsItems : public SettingsDialog, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(SettingsItems, EachItemChangesItsField) {
  F3("2" + GetParam().answers + "6");
  EXPECT_EQ(Stored(1), GetParam().expected);
  EXPECT_EQ(Stored(0), LineSettings{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsItems,
    ::testing::Values(ItemCase{"11", LineSettings{0x4C, 3, 0}},             // 300
                      ItemCase{"19", LineSettings{0x4C, 12, 0}},            // 115200
                      ItemCase{"1" + std::string{kEsc}, LineSettings{}},   // baud unchanged
                      ItemCase{"21", LineSettings{0x4D, 8, 0}},             // X flow
                      ItemCase{"221", LineSettings{0x4C, 8, 1}},            // hard flow
                      ItemCase{"221" "222", LineSettings{0x4C, 8, 0}},      // and off again
                      ItemCase{"32", LineSettings{0x48, 8, 0}},             // 7 bits
                      ItemCase{"412", LineSettings{0x7C, 8, 0}},            // even parity
                      ItemCase{"412" "41" + std::string{kEsc}, LineSettings{0x7C, 8, 0}},  // keeps even
                      ItemCase{"412" "42", LineSettings{0x6C, 8, 0}},       // off, the even bit kept
                      ItemCase{"52", LineSettings{0xCC, 8, 0}},             // 2 stop bits
                      ItemCase{"9" "52", LineSettings{0xCC, 8, 0}}),        // another key shows it again
    [](const ::testing::TestParamInfo<ItemCase>& case_info) {
      return "Keys" + testing::CaseName(case_info.param.answers);
    });

TEST_F(SettingsDialog, EscDiscardsEveryChange) {
  int configured = f.line(0).configure_count;
  F3("1" "16" "32" + std::string{kEsc});
  EXPECT_EQ(Stored(0), LineSettings{});
  EXPECT_EQ(sys().line_work.working.line, LineSettings{});
  EXPECT_EQ(f.line(0).configure_count, configured);
}

TEST_F(SettingsDialog, EscAtThePortQuestionEndsTheCommand) {
  F3(std::string{kEsc} + "6");
  EXPECT_EQ(f.sys.host.keyboard.Remaining(), 1u);
}

TEST_F(SettingsDialog, CompletionWithUnchangedSettingsEmptiesTheRings) {
  f.line(0).Feed("stale");
  f.Pump(0);
  F3("16");
  EXPECT_EQ(f.Received(0), "");
}

TEST_F(SettingsDialog, TheHighlightIsRememberedWithinTheCommandAndStartsAtOneEachTime) {
  // Down to "X flow", Enter, Yes: the dialog comes back on "X flow", Down
  // twice and Enter is Parity, No; then Completion.
  F3(std::string{"1"} + "\n\r" "1" "\n\n\r" "2" "6");
  EXPECT_EQ(Stored(0), (LineSettings{0x4D, 8, 0}));
  EXPECT_EQ(sys().line_work.dialog_highlight, 4);  // a typed digit does not move it
  F3("1\r" + std::string{kEsc, kEsc});  // Enter on the first item: the baud list
  EXPECT_EQ(f.sys.host.keyboard.Remaining(), 0u);
}

}  // namespace
}  // namespace peliotre
