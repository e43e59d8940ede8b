/*
 * Checks the text form of the line settings both ways: item lists such as B19200,C7 parsed into a
 * LineSettings, and a LineSettings written out as the status string. A list takes effect as a
 * whole or not at all, so one bad item undoes the good ones before it. The last two tests follow a
 * list further, into the working copy that LoadWorkingSettings fills and into the settings stored
 * for each port.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/system.h"
#include "serial/line_settings_text.h"
#include "support/case_names.h"
#include "support/test_platform.h"

namespace peliotre {
namespace {

std::string Status(const LineSettings& line) {
  // Prefilled with 18 characters, CR LF and the final NUL, 21 in all. BuildStatusString writes
  // over it, and what it leaves alone shows through, as B1200 does for a baud index of 0.
  char text[21] = "B1200-C8-S1-PN--XY\r\n";
  BuildStatusString(line, text);
  return std::string(text);
}

// Refused cases expect the default values again, since nothing of the list may stick.
struct TextCase {
  const char* text;
  bool valid;
  uint8_t settings;  // from the defaults 4Ch, 9600, no hard flow
  uint8_t baud_index;
  uint8_t hard_flow;
};

class SettingsText : public ::testing::TestWithParam<TextCase> {};

TEST_P(SettingsText, AppliesEveryItemOrNothing) {
  const TextCase& c = GetParam();
  LineSettings line;
  EXPECT_EQ(ParseSettingsItems(c.text, line), c.valid) << c.text;
  EXPECT_EQ(line.settings, c.settings) << c.text;
  EXPECT_EQ(line.baud_index, c.baud_index) << c.text;
  EXPECT_EQ(line.hard_flow, c.hard_flow) << c.text;
}

// From the default 4Ch, C7 clears 04h, PY sets 10h, E sets 20h, S2 sets 80h and XY sets 01h. So
// B9600,C7,PYE,S2 goes 48h, 78h, F8h. XH leaves this byte alone and sets hard_flow. The baud item
// holds five digits at most, so 115200 is written B11520, index 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsText,
    ::testing::Values(TextCase{"", true, 0x4C, 8, 0},
                      TextCase{"B115200", false, 0x4C, 8, 0},  // six digits
                      TextCase{"B11520", true, 0x4C, 12, 0},
                      TextCase{"B300", true, 0x4C, 3, 0},
                      TextCase{"B600", false, 0x4C, 8, 0},  // not selectable
                      TextCase{"B", false, 0x4C, 8, 0},
                      TextCase{"B9600,C7,PYE,S2", true, 0xF8, 8, 0},
                      TextCase{"C8,XZ", false, 0x4C, 8, 0},
                      TextCase{"C7,XZ", false, 0x4C, 8, 0},  // C7 undone as well
                      TextCase{"B19200,C7", true, 0x48, 9, 0},
                      TextCase{"PYO", true, 0x5C, 8, 0},
                      TextCase{"PYE,PNE", true, 0x6C, 8, 0},  // PN keeps the odd/even bit
                      TextCase{"PNO,PNX", false, 0x4C, 8, 0},
                      TextCase{"PY", false, 0x4C, 8, 0},
                      TextCase{"XY", true, 0x4D, 8, 0},
                      TextCase{"XH", true, 0x4C, 8, 1},
                      TextCase{"XH,XN", true, 0x4C, 8, 0},
                      TextCase{"C8,", false, 0x4C, 8, 0},
                      TextCase{"C8 ", false, 0x4C, 8, 0},
                      TextCase{"c8", false, 0x4C, 8, 0},  // upper case only
                      TextCase{"S1,S3", false, 0x4C, 8, 0}),
    [](const ::testing::TestParamInfo<TextCase>& case_info) { return testing::CaseName(case_info.param.text); });

struct StatusCase {
  LineSettings line;
  const char* expected;
};

class StatusString : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusString, ShowsTheSettings) {
  EXPECT_EQ(Status(GetParam().line), GetParam().expected);
}

// A rate below five digits is padded to four and followed by a hyphen; a fifth digit takes the
// hyphen's place, which keeps the later fields in their columns. When both the 01h bit and
// hard_flow are set, XY is shown.
INSTANTIATE_TEST_SUITE_P(Cases, StatusString,
                         ::testing::Values(StatusCase{LineSettings{}, "B9600-C8-S1-PNO-XN\r\n"},
                                           StatusCase{LineSettings{0xF9, 9, 0}, "B19200C7-S2-PYE-XY\r\n"},
                                           StatusCase{LineSettings{0x4C, 1, 1}, "B75  -C8-S1-PNO-XH\r\n"},
                                           StatusCase{LineSettings{0x4D, 12, 1}, "B11520C8-S1-PNO-XY\r\n"},
                                           // an index outside the table keeps the baud positions
                                           StatusCase{LineSettings{0x4C, 0, 0}, "B1200-C8-S1-PNO-XN\r\n"}),
                         [](const ::testing::TestParamInfo<StatusCase>& case_info) {
                           std::string text = case_info.param.expected;
                           // Drops the CR LF so that it does not get into the test name.
                           return testing::CaseName(text.substr(0, text.size() - 2));
                         });

TEST(SettingsTextModes, CheckChangesNothingAndApplyToPortProgramsAndStores) {
  testing::TestSystem system;
  LoadWorkingSettings(*system, 0);
  EXPECT_EQ(ParseSettingsText(*system, "B19200,C7", SettingsTextMode::kCheck), 0);
  EXPECT_EQ(system->line_work.working.line, LineSettings{});
  EXPECT_EQ(ParseSettingsText(*system, "B19200,C7", SettingsTextMode::kApplyToWorking), 0);
  EXPECT_EQ(system->line_work.working.line.baud_index, 9);
  // Applying to the working copy leaves the port's stored settings untouched.
  EXPECT_EQ(system->serial.port[0].stored, LineSettings{});
  // Items not named keep what the working copy holds, whichever port it came from.
  EXPECT_EQ(ParseSettingsText(*system, "XH", SettingsTextMode::kApplyToPort, 1), 0);
  // 48h and index 9 come from the B19200,C7 applied earlier; this call added the hard flow.
  EXPECT_EQ(system->serial.port[1].stored, (LineSettings{0x48, 9, 1}));
  EXPECT_EQ(std::string(system->line_work.status_string), "B19200C7-S1-PNO-XH\r\n");
  // B9600 alone would be accepted, but the bad Q after it keeps the whole list from being stored.
  EXPECT_EQ(ParseSettingsText(*system, "B9600,Q", SettingsTextMode::kApplyToPort, 1), 2);
  EXPECT_EQ(system->serial.port[1].stored, (LineSettings{0x48, 9, 1}));
}

TEST(SettingsTextModes, StartUpItemGoesToBothPortsOnlyWhenValid) {
  testing::TestSystem system;
  EXPECT_FALSE(ApplySettingsTextToBothPorts(*system, "B2400,C9"));
  EXPECT_EQ(system->serial.port[0].stored, LineSettings{});
  EXPECT_EQ(system->serial.port[1].stored, LineSettings{});
  EXPECT_TRUE(ApplySettingsTextToBothPorts(*system, "B2400,S2"));
  // S2 adds 80h to 4Ch, giving CCh, and 2400 is index 6.
  EXPECT_EQ(system->serial.port[0].stored, (LineSettings{0xCC, 6, 0}));
  EXPECT_EQ(system->serial.port[1].stored, (LineSettings{0xCC, 6, 0}));
}

}  // namespace
}  // namespace peliotre
