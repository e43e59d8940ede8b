// Once the keys have ended (stdin of a headless run), every wait for a key
// ends as ESC at once instead of waiting for ever.
#include <gtest/gtest.h>

#include "common/key_codes.h"
#include "support/test_platform.h"
#include "ui/choice_dialog.h"
#include "ui/key_reader.h"
#include "ui/line_input_field.h"
#include "ui/modal_wait.h"

namespace peliotre {
namespace {

TEST(KeysEnd, TypedKeysComeFirstThenEveryWaitGetsEscape) {
  testing::TestSystem system;
  system.host.keyboard.TypeText("a");
  system.host.keyboard.TypeScan(scan::kF1 + 1);  // F2: 1Ch and its letter
  system.host.keyboard.EndInput();
  EXPECT_FALSE(NoMoreKeys(*system));
  EXPECT_EQ(WaitForKeyCode(*system), 'a');
  EXPECT_EQ(WaitForKeyCode(*system), key::kCommandPrefix);
  EXPECT_FALSE(NoMoreKeys(*system)) << "the letter owed by F2 is still to come";
  EXPECT_EQ(WaitForKeyCode(*system), 'C');
  EXPECT_TRUE(NoMoreKeys(*system));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForKeyCode(*system), key::kEscape);
}

TEST(KeysEnd, KeysThatMayStillComeAreNoEnd) {
  testing::TestSystem system;
  EXPECT_FALSE(NoMoreKeys(*system));
}

// ESC is a prefix in a typed line: with no key left it must end the field,
// not wait for the key after it for ever.
TEST(KeysEnd, TypedLineEndsWithEscapeKeepingWhatWasTyped) {
  testing::TestSystem system;
  uint8_t text[32] = {};
  InputFieldParams& params = system->line_input.params;
  params = InputFieldParams{};
  params.text = text;
  params.field_size = sizeof text;
  params.display = 1;
  params.mode = kFieldWaitForTerminator;
  system.host.keyboard.TypeText("abc");
  system.host.keyboard.EndInput();
  EXPECT_EQ(LineInputField(*system), key::kEscape);
  EXPECT_STREQ(reinterpret_cast<const char*>(text), "abc");
}

TEST(KeysEnd, ChoiceDialogEndsAsByEscape) {
  testing::TestSystem system;
  system.host.keyboard.EndInput();
  ChoiceDialog dialog;
  dialog.top = 5;
  dialog.left = 10;
  dialog.bottom = 9;
  dialog.right = 30;
  dialog.first_selectable = 6;
  dialog.last_selectable = 8;
  dialog.highlight = 6;
  EXPECT_EQ(RunChoiceDialog(*system, dialog), key::kEscape);
}

}  // namespace
}  // namespace peliotre
