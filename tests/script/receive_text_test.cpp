#include <gtest/gtest.h>

#include <string>

#include "script/parsing.h"
#include "support/test_platform.h"

namespace peliotre::testing {
namespace {

// The buffer as the line commands describe it: a linear text that shifts
// its oldest character out when full.
struct LinearModel {
  std::string text;
  void Append(char c) {
    if (text.size() == kReceiveTextLimit) text.erase(0, 1);
    text += c;
  }
};

std::string Window(const ReceiveText& text) {
  const uint8_t* window = ReceivedText(text);
  return std::string(reinterpret_cast<const char*>(window));
}

TEST(ReceiveText, KeepsTheNewest1023CharactersThroughManyWraps) {
  ReceiveText text;
  LinearModel model;
  // Three full turns of the ring, with a front removal and a clear between.
  for (unsigned i = 0; i < 3500; ++i) {
    char c = static_cast<char>('!' + i % 90);
    AppendReceived(text, static_cast<uint8_t>(c));
    model.Append(c);
    if (i == 1500) {
      DropReceivedFront(text, 700);
      model.text.erase(0, 700);
    }
    if (i == 2600) {
      ClearReceived(text);
      model.text.clear();
    }
    ASSERT_EQ(text.count, model.text.size()) << i;
  }
  EXPECT_EQ(Window(text), model.text);
  // The whole window, its 0 byte included, lies inside the ring.
  EXPECT_LE(text.start + text.count, sizeof text.ring - 1);
}

TEST(ReceiveText, The1024thCharacterDropsTheOldest) {
  ReceiveText text;
  for (unsigned i = 0; i < kReceiveTextLimit; ++i) AppendReceived(text, 'a');
  AppendReceived(text, 'b');
  EXPECT_EQ(text.count, kReceiveTextLimit);
  EXPECT_EQ(Window(text), std::string(kReceiveTextLimit - 1, 'a') + "b");
}

TEST(ReceiveText, ClearEmptiesAndClearsTheFlags) {
  ReceiveText text;
  AppendReceived(text, 'x');
  text.activity = text.reception_event = true;
  text.quiet_time = 80;
  ClearReceived(text);
  EXPECT_EQ(Window(text), "");
  EXPECT_FALSE(text.activity);
  EXPECT_FALSE(text.reception_event);
  EXPECT_EQ(text.quiet_time, 80) << "the quiet time is the port's, not the text's";
}

// A wait searches only where new text can complete a match; it must find
// exactly what a search of the whole text finds, also across a full buffer,
// removals from the front and clears.
TEST(ReceiveText, SearchFromTheMarkFindsWhatAFullSearchFinds) {
  struct Pattern {
    const char* text;
    MatchMode mode;
  };
  const Pattern patterns[] = {{"abcab", MatchMode::kExact}, {"aab", MatchMode::kExact},
                              {"c%%?b", MatchMode::kWildcard}, {"\\?a", MatchMode::kWildcard}};
  for (const Pattern& pattern : patterns) {
    SCOPED_TRACE(pattern.text);
    const auto* bytes = reinterpret_cast<const uint8_t*>(pattern.text);
    unsigned length = static_cast<unsigned>(std::string(pattern.text).size());
    ReceiveText text;
    SearchMark mark;
    uint32_t state = 12345;
    for (unsigned i = 0; i < 5000; ++i) {
      state = state * 1103515245 + 12345;
      const char alphabet[] = "aabc19?";
      AppendReceived(text, static_cast<uint8_t>(alphabet[(state >> 16) % 7]));
      if (i % 1700 == 1699) DropReceivedFront(text, 300);
      if (i == 3100) ClearReceived(text);
      unsigned start = SearchStart(text, mark, length);
      MarkSearched(text, mark);
      bool whole = MatchPattern(bytes, ReceivedText(text), 0, pattern.mode);
      bool from_mark = MatchPattern(bytes, ReceivedText(text), start, pattern.mode);
      ASSERT_EQ(from_mark, whole) << i;
      // A found pattern ends the wait; the next one starts afresh.
      if (whole) mark.valid = false;
    }
  }
}

// The silence after a burst raises the event once it exceeds QuietTime.
struct SilenceCase {
  const char* name;
  uint16_t quiet_time;
  unsigned silence_ms;
  bool event;
};

class Silence : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(Silence, RaisesTheEventAfterQuietTime) {
  const SilenceCase& c = GetParam();
  TestSystem sys;
  ReceiveText& text = sys->script.receive[1];
  text.quiet_time = c.quiet_time;
  RestartSilence(*sys, 1);
  CaptureReceived(*sys, 1, 'x');
  for (unsigned ms = 0; ms <= c.silence_ms; ms += 10) {
    CaptureNothing(*sys, 1);
    if (ms < c.silence_ms) sys.host.clock.Advance(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(text.reception_event, c.event);
  EXPECT_EQ(text.activity, !c.event);
  EXPECT_FALSE(sys->script.receive[0].reception_event);
}

INSTANTIATE_TEST_SUITE_P(
    ReceiveText, Silence,
    ::testing::Values(SilenceCase{"default_not_yet", 35, 300, false}, SilenceCase{"default_after_400ms", 35, 400, true},
                      SilenceCase{"zero_on_first_quiet_turn", 0, 0, true},
                      SilenceCase{"longest_not_yet", 999, 9900, false},
                      SilenceCase{"longest_after_10s", 999, 10100, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ReceiveText, NulIsIgnoredAndNoEventWithoutText) {
  TestSystem sys;
  ReceiveText& text = sys->script.receive[0];
  RestartSilence(*sys, 0);
  CaptureReceived(*sys, 0, 0);
  sys.host.clock.Advance(std::chrono::seconds(1));
  CaptureNothing(*sys, 0);
  CaptureNothing(*sys, 0);
  EXPECT_EQ(text.count, 0);
  EXPECT_FALSE(text.reception_event) << "a 00h alone is no burst";
}

}  // namespace
}  // namespace peliotre::testing
