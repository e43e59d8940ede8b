// The line-end maps: received bytes shown through the input map while the
// log hand-off gets them raw; typed keys sent through the output map while
// other sends go out as they are; the map words as the command line gives
// them.
#include "serial/line_end_maps.h"

#include <gtest/gtest.h>

#include <string>

#include "serial/terminal_mode.h"
#include "serial_fixture.h"

namespace peliotre::testing {
namespace {

// RecordLog gets no caller context, so the string to fill is reached through this global. It
// points at a test's local string and must be null again before that string goes away.
std::string* g_logged = nullptr;
void RecordLog(System&, int, uint8_t byte, bool) {
  if (g_logged) *g_logged += static_cast<char>(byte);
}

// Empty words skip the parser and leave the map as the system starts with it.
struct ShownCase {
  const char* name;
  const char* words;
  bool lf_add;
  const char* shown;  // rows 0..2 joined by "|"
};

class InputMap : public ::testing::TestWithParam<ShownCase> {};

TEST_P(InputMap, ChangesWhatIsShownNotWhatIsLogged) {
  const ShownCase& c = GetParam();
  SerialFixture f;
  System& system = f.system();
  char bad[32];
  if (*c.words) {
    ASSERT_TRUE(ParseInputMap(c.words, &system.options.input_map, bad)) << bad;
  }
  system.options.lf_add = c.lf_add;
  std::string logged;
  g_logged = &logged;
  system.serial.hand_offs.log_byte = RecordLog;
  system.serial.hand_offs.logs = nullptr;  // takes every byte
  // Without a map, LF moves down and keeps the column, and CR returns to column 0. So cd starts at
  // column 2 of row 1, xy at column 0 of row 2, and z then overwrites the x: "ab|  cd|zy".
  const std::string bytes = "ab\ncd\r\nxy\rz";
  f.line(0).Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  f.Pump(0);
  while (ProcessReceive(system, 0)) {
  }
  g_logged = nullptr;
  EXPECT_EQ(f.Row(0) + "|" + f.Row(1) + "|" + f.Row(2), c.shown);
  EXPECT_EQ(logged, bytes);
}

// With crlf, the CR after cd already moves to row 2 and the LF that follows to row 3, so row 2
// stays empty. With igncr, nothing returns to column 0 and xyz starts at column 4. With ignlf, all
// text lands on row 0: abcd, then xycd, then zycd.
INSTANTIATE_TEST_SUITE_P(
    Words, InputMap,
    ::testing::Values(ShownCase{"NoMap", "", false, "ab|  cd|zy"},
                      ShownCase{"LfCrLf", "lfcrlf", false, "ab|cd|zy"},
                      ShownCase{"CrLf", "crlf", false, "ab|  cd|"},
                      ShownCase{"CrLfWithLfAddGivesOneLf", "crlf", true, "ab|  cd|"},
                      ShownCase{"IgnCr", "igncr", false, "ab|  cd|    xyz"},
                      ShownCase{"IgnLf", "ignlf", false, "zycd||"},
                      ShownCase{"IgnCrAndLfCrLf", "igncr,lfcrlf", false, "ab|cd|xyz"}),
    [](const ::testing::TestParamInfo<ShownCase>& case_info) { return std::string(case_info.param.name); });

struct SentCase {
  const char* name;
  const char* words;
  const char* sent;
};

class OutputMap : public ::testing::TestWithParam<SentCase> {};

TEST_P(OutputMap, ChangesTypedKeysOnly) {
  const SentCase& c = GetParam();
  SerialFixture f;
  System& system = f.system();
  char bad[32];
  if (*c.words) {
    ASSERT_TRUE(ParseOutputMap(c.words, &system.options.output_map, bad)) << bad;
  }
  for (char key : std::string("a\r\x7f\b")) HandTypedKey(system, static_cast<uint8_t>(key));
  // What the editors and uploads send goes out unmapped.
  for (char byte : std::string("\r\x7f\b")) SendToCurrentPort(system, static_cast<uint8_t>(byte));
  // The typed keys come first, changed by the map, then the same three control bytes exactly as
  // given.
  EXPECT_EQ(f.Sent(0), std::string(c.sent) + "\r\x7f\b");
}

// With delbs and bsdel together the two codes swap: each key is mapped once, so a DEL turned into
// BS is not turned back.
INSTANTIATE_TEST_SUITE_P(
    Words, OutputMap,
    ::testing::Values(SentCase{"NoMap", "", "a\r\x7f\b"}, SentCase{"CrLf", "crlf", "a\r\n\x7f\b"},
                      SentCase{"Lf", "lf", "a\n\x7f\b"}, SentCase{"DelBs", "delbs", "a\r\b\b"},
                      SentCase{"BsDel", "bsdel", "a\r\x7f\x7f"},
                      SentCase{"CrLfDelBsBsDel", "crlf,delbs,bsdel", "a\r\n\b\x7f"}),
    [](const ::testing::TestParamInfo<SentCase>& case_info) { return std::string(case_info.param.name); });

// The one bits variable serves all calls. The last check compares it whole, so nothing from the
// refused lists, such as a bit for lf, may remain in it.
TEST(MapWords, UnknownWordsAreNamed) {
  uint8_t bits = 0;
  char bad[32];
  EXPECT_FALSE(ParseInputMap("lfcrlf,crcrlf", &bits, bad));
  EXPECT_STREQ(bad, "crcrlf");
  EXPECT_FALSE(ParseInputMap("lfcrlf,", &bits, bad));  // an empty word
  EXPECT_STREQ(bad, "");
  // A word of the input map is unknown to the output map.
  EXPECT_FALSE(ParseOutputMap("igncr", &bits, bad));
  EXPECT_STREQ(bad, "igncr");
  EXPECT_FALSE(ParseOutputMap("crlf,lf", &bits, bad));  // Enter cannot do both
  EXPECT_TRUE(ParseOutputMap("delbs,crlf", &bits, bad));
  EXPECT_EQ(bits, output_map::kDelBs | output_map::kCrLf);
}

}  // namespace
}  // namespace peliotre::testing
