/*
 * Drives LineInputField against a simulated keyboard, screen, speaker and clock, and checks the
 * edited text, the key it returns, the beeps and the cells drawn. A test fills the shared input
 * parameters through Params, which points them at the fixture's buffer, then usually queues its
 * keys before the call, because in the waiting mode the field returns only once a key ends it.
 * Plain editing rules run through a table of cases; drawing, early return, resuming and idle work
 * have tests of their own.
 */
#include "ui/line_input_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_platform.h"

namespace peliotre {
namespace {

constexpr char kEnter = 0x0D;
constexpr char kEsc = 0x1B;
constexpr char kBackspace = 0x08;
constexpr char kLeft = 0x02;
constexpr char kRight = 0x0C;
constexpr char kHome = 0x1A;
constexpr char kDel = 0x1D;  // followed by "D"

constexpr int kRow = 5;
constexpr int kColumn = 10;

// A drawn, highlighted field at row 5, column 10, as the prompts use it.
class FieldTest : public ::testing::Test {
 protected:
  void SetUp() override { system->screen.cells.SetCursor(kRow, kColumn); }

  // Sets the parameters for a waiting field and returns them, so a test can change the mode or
  // flags before the call. The size counts bytes and includes the closing zero: size 58 holds 57
  // characters.
  InputFieldParams& Params(const std::string& start, uint16_t size, char terminator = kEsc) {
    buffer_.assign(start.begin(), start.end());
    // The zero fill ends the start text, which Text relies on, so a start text has to stay below
    // 256 bytes.
    buffer_.resize(256, 0);
    InputFieldParams& p = system->line_input.params;
    // Taken only after the resize, which may move the storage.
    p.text = buffer_.data();
    p.end_byte = 0;
    p.field_size = size;
    p.display = 1;
    p.stop_on_error = 0;
    p.mode = kFieldWaitForTerminator;
    p.resume = 0;
    // Filling every slot with one key leaves no stray terminator from the defaults.
    for (uint8_t& t : p.terminators) t = static_cast<uint8_t>(terminator);
    p.highlight = 1;
    p.normal_attribute = 0xC1;
    p.highlight_attribute = 0xC5;
    return p;
  }

  void Type(const std::string& keys) {
    // The cast keeps bytes such as 0x82 from turning negative where char is signed.
    for (char c : keys) system.host.keyboard.Type(static_cast<uint8_t>(c));
  }

  // Reads up to the first zero, so leftovers behind it go unseen; the table test compares the
  // stored length separately.
  std::string Text() const { return std::string(reinterpret_cast<const char*>(buffer_.data())); }

  std::string Cells(int from, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>(system->screen.cells.Read(kRow, from + i).character);
    return s;
  }

  int Beeps() const { return system.host.speaker.beeps; }

  testing::TestSystem system;
  // Owns the text that the parameters only point to, so it must outlive the call.
  std::vector<uint8_t> buffer_;
};

struct EditCase {
  const char* name;
  std::string start;
  uint16_t size;
  std::string keys;
  std::string expected;
  int beeps;
};

class EditTable : public FieldTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTable, GivesTheText) {
  const EditCase& c = GetParam();
  Params(c.start, c.size, kEnter);  // Esc is a prefix here, as in the line editor
  Type(c.keys);
  EXPECT_EQ(LineInputField(*system), kEnter);
  EXPECT_EQ(Text(), c.expected);
  EXPECT_EQ(Beeps(), c.beeps);
  // The length is in bytes: a double-byte character counts as two.
  EXPECT_EQ(system->line_input.state.length, c.expected.size());
}

// Room is counted with the closing zero. In size 10, "abcdefgh" plus two bytes and the zero needs
// 11, so the character is refused with a beep; "abcdefg" needs exactly 10 and takes it. A full
// field refuses a key at its end, but an insert further left pushes the tail out silently. If that
// would split a double-byte character, its other half goes too: in size 6, X at position 1 leaves
// "aXbc", not "aXbc" with a lone 0x82.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditTable,
    ::testing::Values(
        EditCase{"FullFieldRefusesTheLastCharacter", "", 58, std::string(58, 'a') + kEnter, std::string(57, 'a'), 1},
        EditCase{"InsertIntoAFullFieldPushesTheLastOut", "abcde", 6, std::string{kLeft, kLeft, 'X', kEnter}, "abcXd",
                 0},
        EditCase{"DoubleByteWithTwoBytesOfRoomIsRefused", "abcdefgh", 10, "\x82\xA0\r", "abcdefgh", 1},
        EditCase{"DoubleByteWithThreeBytesOfRoomIsInserted", "abcdefg", 10, "\x82\xA0\r", "abcdefg\x82\xA0", 0},
        EditCase{"BackspaceRemovesBothBytesOfADoubleByteCharacter", "ab\x82\xA0", 20,
                 std::string{kBackspace, kEnter}, "ab", 0},
        EditCase{"BackspaceAtTheStartBeeps", "ab", 20, std::string{kLeft, kLeft, kBackspace, kEnter}, "ab", 1},
        EditCase{"HomeEmptiesTheField", "hello", 20, std::string{kHome, 'x', kEnter}, "x", 0},
        EditCase{"EscDDeletesAtTheEditPosition", "abc", 20, std::string{kLeft, kLeft, kEsc, 'D', kEnter}, "ac", 0},
        EditCase{"DelDeletesADoubleByteCharacterWhole", "a\x82\xA0z", 20,
                 std::string{kLeft, kLeft, kDel, 'D', kEnter}, "az", 0},
        EditCase{"DeleteAtTheEndBeeps", "ab", 20, std::string{kDel, 'D', kEnter}, "ab", 1},
        EditCase{"LeftStepsOverADoubleByteCharacter", "a\x82\xA0", 20, std::string{kLeft, 'X', kEnter},
                 "aX\x82\xA0", 0},
        EditCase{"RightStopsAtTheEndOfTheText", "ab", 20, std::string{kLeft, kRight, kRight, 'c', kEnter}, "abc", 1},
        EditCase{"TextNeverEndsInHalfACharacter", "abc\x82\xA0", 6,
                 std::string{kLeft, kLeft, kLeft, 'X', kEnter}, "aXbc", 0},
        EditCase{"CursorUpIsRefusedWhenNotATerminator", "ab", 20, std::string{0x0B, kEnter}, "ab", 1}),
    [](const ::testing::TestParamInfo<EditCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(FieldTest, TheDrawnFieldFollowsTheEdits) {
  Params("ab\x82\xA0", 20);
  // Backspace takes the double-byte character and leaves the edit position at 2; Left moves it to
  // 1, hence the cursor at kColumn + 1.
  Type(std::string{kBackspace, kLeft});
  system.host.keyboard.Type(static_cast<uint8_t>(kEsc));
  LineInputField(*system);
  EXPECT_EQ(Text(), "ab");
  EXPECT_EQ(Cells(kColumn, 4), "ab  ");  // both cells of the removed character blanked
  EXPECT_EQ(system->screen.cells.cursor_column(), kColumn + 1);
  // The edit position is highlighted in yellow reverse; the rest is yellow.
  EXPECT_EQ(system->screen.cells.Read(kRow, kColumn + 1).attribute, 0x60);
}

TEST_F(FieldTest, HomeReturnsTheCursorToTheStartAndBlanksTheCells) {
  Params("hello", 20);
  Type(std::string{kHome, kEsc});
  LineInputField(*system);
  EXPECT_EQ(Cells(kColumn, 5), "     ");
  EXPECT_EQ(system->screen.cells.cursor_column(), kColumn);
}

TEST_F(FieldTest, EscAsTerminatorReturnsAtOnceWithTheText) {
  Params("name", 58, kEsc);
  Type(std::string{'s', kEsc, 'D'});
  EXPECT_EQ(LineInputField(*system), kEsc);
  EXPECT_EQ(Text(), "names");
  // The D stays queued: as a terminator, Esc no longer waits for a second key to form a delete
  // command.
  EXPECT_EQ(system.host.keyboard.Remaining(), 1u);
}

TEST_F(FieldTest, AStartTextLongerThanTheFieldIsCut) {
  Params(std::string(100, 'q'), 80);
  Type(std::string{kEnter});
  LineInputField(*system);
  // The 80 bytes include the closing zero, so 79 characters survive.
  EXPECT_EQ(Text(), std::string(79, 'q'));
}

TEST_F(FieldTest, StopOnErrorReturnsTheRefusedKey) {
  InputFieldParams& p = Params("abc", 4, kEnter);
  p.stop_on_error = 1;
  Type("xy");
  // Three letters and the zero fill size 4, so x is refused and handed back at once, leaving y in
  // the queue.
  EXPECT_EQ(LineInputField(*system), 'x');
  EXPECT_EQ(Text(), "abc");
  EXPECT_EQ(system.host.keyboard.Remaining(), 1u);
}

TEST_F(FieldTest, OneWaitingKeyModeWithNoKeyOnlyDraws) {
  InputFieldParams& p = Params("draw me", 80, kEnter);
  // No key is queued, so this returns only because the mode does not wait for one.
  p.mode = kFieldOneWaitingKey;
  LineInputField(*system);
  EXPECT_EQ(Text(), "draw me");
  EXPECT_EQ(Cells(kColumn, 7), "draw me");
}

TEST_F(FieldTest, GivenKeysOneAtATimeResumeWhereTheLastCallStopped) {
  InputFieldParams& p = Params("ac", 80, kEnter);
  p.mode = kFieldGivenKey;
  p.given_key = kLeft;
  LineInputField(*system);
  uint16_t position = system->line_input.state.remembered_position;
  // The text "ac" starts with the edit position at its end, 2, and Left brings it to 1.
  EXPECT_EQ(position, 1);
  // Puts the cursor back at the field's start, so the place where b goes in has to come from the
  // remembered position, not from the screen.
  system->screen.cells.SetCursor(kRow, kColumn);
  p.resume = 1;
  p.given_key = 'b';
  LineInputField(*system);
  EXPECT_EQ(Text(), "abc");
  EXPECT_EQ(system->line_input.state.remembered_position, 2);
}

// Counts idle waits and types the key after a few of them.
struct LateKey {
  testing::TestSystem* system;
  int advances = 0;
  static void OnAdvance(void* context) {
    auto* late = static_cast<LateKey*>(context);
    // Testing for equality types Enter once, however often the clock advances afterwards.
    if (++late->advances == 25) late->system->host.keyboard.Type(kEnter);
  }
};

TEST_F(FieldTest, TheBackgroundStepRunsWhileTheFieldWaits) {
  Params("", 20, kEsc);
  LateKey late{&system};
  // The clock keeps a bare pointer to the local object, which therefore has to live until the
  // field returns.
  system.host.clock.SetOnAdvance(&LateKey::OnAdvance, &late);
  unsigned long before = system->background_steps;
  // Enter ends the field even though the terminator slots all hold Esc.
  EXPECT_EQ(LineInputField(*system), kEnter);
  EXPECT_GE(system->background_steps - before, 25u);
}

}  // namespace
}  // namespace peliotre
