/*
 * Checks the way from terminal bytes to BIOS key words, first in the decoder alone, then in the
 * scripted keyboard, then in the host keyboard with its reader thread. The thread reads one end of
 * a pipe while the test writes to the other and waits for the keys. Reading can be paused for a
 * child process or lent to the main thread for a while, and in both cases the keys must still
 * arrive once and in order.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <memory>

#include <string>
#include <vector>

namespace peliotre {
namespace {

// Collects the keys the bytes give. One byte can complete more than one key, so the keys still
// owed are taken after each byte, before the next is fed. Flush stands for the pause after which
// an unfinished sequence is settled; with flush false the result shows what is certain without it.
std::vector<uint16_t> Decode(const std::string& bytes, bool flush = true, const KeySequences* extra = nullptr) {
  KeySequenceDecoder decoder(extra);
  std::vector<uint16_t> keys;
  uint16_t key;
  for (char c : bytes) {
    if (decoder.Feed(static_cast<uint8_t>(c), &key)) keys.push_back(key);
    while (decoder.TakeOwed(&key)) keys.push_back(key);
  }
  if (flush && decoder.Flush(&key)) keys.push_back(key);
  return keys;
}

TEST(KeySequenceDecoder, TranslatesTerminalSequencesToBiosKeys) {
  struct Case {
    const char* bytes;
    uint16_t key;
  };
  // A key can have several sequences, as terminals differ: F1 is known in three forms here. The
  // modifier in "\x1b[1;5D" is ignored, so it gives the plain Left key. DEL, 7Fh, arrives as
  // Backspace.
  const Case cases[] = {
      {"\x1bOP", KeyWord(scan::kF1, 0)},        {"\x1b[11~", KeyWord(scan::kF1, 0)},
      {"\x1b[[A", KeyWord(scan::kF1, 0)},       {"\x1bOS", KeyWord(0x3E, 0)},
      {"\x1b[15~", KeyWord(0x3F, 0)},           {"\x1b[17~", KeyWord(0x40, 0)},
      {"\x1b[21~", KeyWord(scan::kF10, 0)},     {"\x1b[A", KeyWord(scan::kUp, 0)},
      {"\x1bOB", KeyWord(scan::kDown, 0)},      {"\x1b[1;5D", KeyWord(scan::kLeft, 0)},
      {"\x1b[C", KeyWord(scan::kRight, 0)},     {"\x1b[H", KeyWord(scan::kHome, 0)},
      {"\x1b[1~", KeyWord(scan::kHome, 0)},     {"\x1b[3~", KeyWord(scan::kDelete, 0)},
      {"\x1b[5~", KeyWord(scan::kPgUp, 0)},     {"\x1b[6~", KeyWord(scan::kPgDn, 0)},
      {"\x1bh", KeyWord(scan::kAltH, 0)},       {"\x7f", KeyWord(0x0E, 0x08)},
      {"\r", KeyWord(0x1C, 0x0D)},              {"\x1c", KeyWord(0, 0x1C)},
      {"a", KeyWord(0, 'a')},                   {"\x1b", KeyWord(0x01, 0x1B)},
  };
  for (const auto& c : cases) {
    auto keys = Decode(c.bytes);
    // The message starts after the first byte, usually ESC, so that a failure does not send a live
    // sequence to the terminal.
    ASSERT_EQ(keys.size(), 1u) << c.bytes + 1;
    EXPECT_EQ(keys[0], c.key) << c.bytes + 1;
  }
}

// Typed or pasted: a numeric parameter longer than any key's saturates
// instead of overflowing (the sanitizer build stops on the overflow).
TEST(KeySequenceDecoder, LongNumericParameterSaturates) {
  auto keys = Decode("\x1b[9999999999~a");
  // No key has such a number, so the sequence is swallowed whole and only the a after it counts.
  // Leading zeros do no harm: the second number is still 5, Page Up.
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], KeyWord(0, 'a'));
  keys = Decode("\x1b[000000000005~");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], KeyWord(scan::kPgUp, 0));
}

TEST(KeySequenceDecoder, LoneEscapeWaitsForTheTimeout) {
  EXPECT_TRUE(Decode("\x1b", false).empty());
  // The second ESC settles the first, which becomes a key of its own, and then begins the sequence
  // for Up.
  auto keys = Decode("\x1b\x1b[A");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], KeyWord(0x01, 0x1B));
  EXPECT_EQ(keys[1], KeyWord(scan::kUp, 0));
}

TEST(KeySequenceDecoder, EscapeAndOAloneIsAltO) {
  EXPECT_TRUE(Decode("\x1bO", false).empty());  // may still become F1..F4 or an arrow
  auto keys = Decode("\x1bO");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], KeyWord(0x18, 0));
}

TEST(KeySequenceDecoder, TypedUtf8BecomesShiftJisBytes) {
  // One character gives two key words, one for each Shift-JIS byte, the lead byte first. The
  // halfwidth letter below has a single byte and gives one.
  auto keys = Decode("\xe3\x81\x82");  // HIRAGANA LETTER A is 82h A0h in Shift-JIS
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], KeyWord(0, 0x82));
  EXPECT_EQ(keys[1], KeyWord(0, 0xA0));
  auto kana = Decode("\xef\xbd\xb1");  // HALFWIDTH KATAKANA A is B1h
  ASSERT_EQ(kana.size(), 1u);
  EXPECT_EQ(kana[0], KeyWord(0, 0xB1));
}

TEST(KeySequenceDecoder, ACutUtf8CharacterLosesNoFollowingKey) {
  struct Case {
    const char* bytes;
    std::vector<uint16_t> keys;
  };
  // The first byte promises a longer character, but the next does not continue it. The unfinished
  // part is dropped and the interrupting byte is decoded afresh, even if it starts a sequence or
  // another character. The literals are split where a letter such as a would be read as a hex
  // digit.
  const Case cases[] = {
      {"\xc3" "a", {KeyWord(0, 'a')}},
      {"\xe9" "ab", {KeyWord(0, 'a'), KeyWord(0, 'b')}},  // Latin-1 e acute
      {"\xe3\x81" "\r", {KeyWord(0x1C, 0x0D)}},
      {"\xe3\x81" "\x1b[A", {KeyWord(scan::kUp, 0)}},
      {"\xc3" "\xe3\x81\x82", {KeyWord(0, 0x82), KeyWord(0, 0xA0)}},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.bytes;
}

// A terminal's own sequences (terminfo's) are tried first, and only by the
// decoders given their table.
TEST(KeySequences, TheTerminalsOwnSequencesComeFirst) {
  KeySequences extra;
  ASSERT_TRUE(extra.Add("\x1bOw", KeyWord(scan::kHome, 0)));  // unknown to the built-in table
  ASSERT_TRUE(extra.Add("\x1b[2~", KeyWord(scan::kF12, 0)));  // built in as Insert
  struct Case {
    const char* bytes;
    std::vector<uint16_t> with_table;
    std::vector<uint16_t> without;
  };
  // Each row is decoded with and without the table. In the last, the built-in decoder does not
  // know the sequence and swallows it, yet the a after it is still delivered.
  const Case cases[] = {
      {"\x1bOw", {KeyWord(scan::kHome, 0)}, {}},
      {"\x1b[2~", {KeyWord(scan::kF12, 0)}, {KeyWord(scan::kInsert, 0)}},
      {"\x1b[A", {KeyWord(scan::kUp, 0)}, {KeyWord(scan::kUp, 0)}},
      {"\x1bOwa", {KeyWord(scan::kHome, 0), KeyWord(0, 'a')}, {KeyWord(0, 'a')}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.bytes, true, &extra), c.with_table) << c.bytes + 1;
    EXPECT_EQ(Decode(c.bytes), c.without) << c.bytes + 1;
  }
}

TEST(KeySequences, TakesOnlyWhatADecoderCanHold) {
  KeySequences extra;
  EXPECT_FALSE(extra.Add(nullptr, 1));
  EXPECT_FALSE(extra.Add("", 1));
  EXPECT_FALSE(extra.Add("OP", 1));  // no ESC
  // ESC, the bracket, the digits and the tilde make kKeySequenceRoom - 1 characters, which leaves
  // one place for a closing NUL. One more tilde is refused.
  std::string longest = "\x1b[" + std::string(kKeySequenceRoom - 4, '1') + "~";
  EXPECT_FALSE(extra.Add((longest + "~").c_str(), 1));
  EXPECT_TRUE(extra.Add(longest.c_str(), KeyWord(scan::kF11, 0)));
  EXPECT_EQ(Decode(longest, true, &extra), std::vector<uint16_t>{KeyWord(scan::kF11, 0)});
  // Counting starts at 1 for the sequence already added. The loop ends when the table is full and
  // Add refuses, and the first entry must still work after that.
  int taken = 1;
  while (extra.Add("\x1b[99~", 1)) ++taken;
  EXPECT_GE(taken, 22);  // terminfo names 22 keys
  EXPECT_EQ(Decode(longest, true, &extra), std::vector<uint16_t>{KeyWord(scan::kF11, 0)});
}

TEST(ScriptedKeyboard, DeliversTypedKeysInOrder) {
  ScriptedKeyboard keyboard;
  keyboard.TypeText("ab");
  keyboard.TypeScan(scan::kF1);
  EXPECT_TRUE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), KeyWord(0, 'a'));
  EXPECT_EQ(keyboard.ReadKey(), KeyWord(0, 'b'));
  EXPECT_EQ(keyboard.ReadKey(), KeyWord(scan::kF1, 0));
  EXPECT_FALSE(keyboard.KeyWaiting());
  // Reading with no key left returns 0 instead of waiting.
  EXPECT_EQ(keyboard.ReadKey(), 0);
}

}  // namespace
}  // namespace peliotre

namespace peliotre {
namespace {

// The host keyboard's reader thread on a pipe standing for the terminal.
class HostKeyboardOnPipe : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    keyboard_ = std::make_unique<HostKeyboard>(fds_[0]);
    // The hook runs between construction and Start, so a derived fixture can add its sequences
    // before the reader thread begins to decode.
    BeforeStart(*keyboard_);
    keyboard_->Start();
  }
  virtual void BeforeStart(HostKeyboard&) {}
  void TearDown() override {
    // The thread is stopped before the pipe is closed, so it cannot read from a descriptor that is
    // closed or already used for something else.
    keyboard_->Stop();
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void Send(const std::string& bytes) { ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // The next key, waiting for the reader thread (up to 2 s).
  uint16_t NextKey() {
    for (int i = 0; i < 2000 && !keyboard_->KeyWaiting(); ++i) usleep(1000);
    return keyboard_->ReadKey();
  }
  int fds_[2] = {-1, -1};
  std::unique_ptr<HostKeyboard> keyboard_;
};

TEST_F(HostKeyboardOnPipe, DecodesBytesIntoKeysInOrder) {
  Send("a\x1b[A\x1bOP\r");
  EXPECT_EQ(NextKey(), KeyWord(0, 'a'));
  EXPECT_EQ(NextKey(), KeyWord(scan::kUp, 0));
  EXPECT_EQ(NextKey(), KeyWord(scan::kF1, 0));
  EXPECT_EQ(NextKey(), KeyWord(0x1C, 0x0D));
}

TEST_F(HostKeyboardOnPipe, ALoneEscapeArrivesAfterThePause) {
  Send("\x1b");
  // No byte follows the ESC, so only the passing of time can make it a key.
  EXPECT_EQ(NextKey(), KeyWord(0x01, 0x1B));
}

TEST_F(HostKeyboardOnPipe, WakesThePollAndMarksTheEndOfInput) {
  Send("x");
  pollfd wake{keyboard_->WakeFd(), POLLIN, 0};
  EXPECT_EQ(poll(&wake, 1, 2000), 1);
  EXPECT_EQ(NextKey(), KeyWord(0, 'x'));
  close(fds_[1]);
  // Closing the write end is what gives the reader its end of input. The -1 keeps TearDown from
  // closing the same number again.
  fds_[1] = -1;
  for (int i = 0; i < 2000 && !keyboard_->AtEndOfInput(); ++i) usleep(1000);
  EXPECT_TRUE(keyboard_->AtEndOfInput());
  EXPECT_FALSE(keyboard_->KeyWaiting());
}

class HostKeyboardWithTerminfo : public HostKeyboardOnPipe {
 protected:
  void BeforeStart(HostKeyboard& keyboard) override {
    ASSERT_TRUE(keyboard.AddSequence("\x1bOw", KeyWord(scan::kHome, 0)));
  }
};

TEST_F(HostKeyboardWithTerminfo, DecodesTheSequencesAddedBeforeItStarted) {
  Send("\x1bOw\x1b[A");
  EXPECT_EQ(NextKey(), KeyWord(scan::kHome, 0));
  EXPECT_EQ(NextKey(), KeyWord(scan::kUp, 0));
}

TEST_F(HostKeyboardOnPipe, PausedWhileAChildOwnsTheTerminal) {
  keyboard_->Pause();
  Send("c");
  // Long enough for a reader that had not stopped to take the byte. It stays in the pipe and is
  // delivered after Resume.
  usleep(100'000);
  EXPECT_FALSE(keyboard_->KeyWaiting());  // the byte is left for the child
  keyboard_->Resume();
  EXPECT_EQ(NextKey(), KeyWord(0, 'c'));
}

// Keys typed while the main thread's sleep watches the terminal: whoever
// reads them, each arrives once, in order, and a sequence split between the
// two readers is still one key.
struct LentCase {
  const char* name;
  const char* while_lent;  // typed while lent
  bool main_reads;         // the main thread reads after the sleep (else it stays busy)
  const char* after;       // typed once returned
  std::vector<uint16_t> keys;
};

class LentKeys : public HostKeyboardOnPipe, public ::testing::WithParamInterface<LentCase> {
 protected:
  void WaitReadable() {
    pollfd input{fds_[0], POLLIN, 0};
    ASSERT_EQ(poll(&input, 1, 2000), 1);
  }
};

// The order matters: the input is lent before anything is typed, and the later bytes are sent only
// after it is returned. In the split case the main thread reads ESC and the bracket and gets no
// key; the reader thread then gets the A and must complete Up, so the half-read sequence has to
// pass from one to the other.
TEST_P(LentKeys, ArriveOnceAndInOrder) {
  const LentCase& c = GetParam();
  ASSERT_TRUE(keyboard_->LendInput());
  Send(c.while_lent);
  WaitReadable();
  if (c.main_reads) keyboard_->ReadLentInput();
  keyboard_->ReturnInput();
  Send(c.after);
  std::vector<uint16_t> got;
  while (got.size() < c.keys.size()) {
    uint16_t key = NextKey();
    // A zero ends the loop, so a lost key shows up as a shorter list and not as an endless wait.
    if (key == 0) break;
    got.push_back(key);
  }
  EXPECT_EQ(got, c.keys);
  usleep(50'000);  // long past the reader's grace: a second copy would be here
  EXPECT_FALSE(keyboard_->KeyWaiting());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LentKeys,
    ::testing::Values(
        LentCase{"ReadByTheMainThread", "ab", true, "", {KeyWord(0, 'a'), KeyWord(0, 'b')}},
        LentCase{"LeftToTheReaderWhileTheMainThreadIsBusy", "ab", false, "", {KeyWord(0, 'a'), KeyWord(0, 'b')}},
        LentCase{"ASequenceFinishedByTheReader", "\x1b[", true, "A", {KeyWord(scan::kUp, 0)}},
        LentCase{"ALoneEscapeReadByTheMainThreadEndsAfterThePause", "\x1b", true, "", {KeyWord(0x01, 0x1B)}},
        LentCase{"TheReaderTakesOverAfterTheReturn", "x", true, "y\r",
                 {KeyWord(0, 'x'), KeyWord(0, 'y'), KeyWord(0x1C, 0x0D)}}),
    [](const ::testing::TestParamInfo<LentCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(HostKeyboardOnPipe, NothingIsLentWhilePaused) {
  keyboard_->Pause();
  EXPECT_FALSE(keyboard_->LendInput());
  keyboard_->Resume();
  EXPECT_TRUE(keyboard_->LendInput());
  keyboard_->ReturnInput();
}

}  // namespace
}  // namespace peliotre
