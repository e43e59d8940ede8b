/*
 * Checks ApplyLineSpec on specs made of a rate, a frame such as 8N1 and a flow word, separated by
 * commas. Each case starts from the same settings and either reads the result back through
 * BuildStatusString or looks for a piece of the refusal's reason. Parts left off the end keep
 * their stored values, and a refused spec changes nothing.
 */
#include "serial/line_spec.h"

#include <gtest/gtest.h>

#include <string>

#include "serial/line_settings_text.h"
#include "support/case_names.h"

namespace peliotre {
namespace {

// A spec over the stored settings 9600,8N1 with RTS/CTS, and what the status
// string then shows ("" : refused, the settings left as they were).
struct SpecCase {
  const char* spec;
  const char* status;
  // Null marks a spec that must be accepted; the test branches on this field, not on status.
  const char* error;  // part of the reason when refused
};

class LineSpecs : public ::testing::TestWithParam<SpecCase> {};

TEST_P(LineSpecs, ApplyOrRefuseWithTheReason) {
  const SpecCase& c = GetParam();
  LineSettings line;
  // Differs from the default, so a flow that was kept shows as XH and one set to none as XN.
  line.hard_flow = 1;
  LineSettings before = line;
  const char* error = "";
  bool applied = ApplyLineSpec(c.spec, line, &error);
  char status[21];
  BuildStatusString(line, status);
  // Cuts the string before its CR LF, so the cases can leave the line end out.
  status[18] = '\0';
  if (c.error == nullptr) {
    EXPECT_TRUE(applied) << error;
    EXPECT_STREQ(status, c.status);
  } else {
    EXPECT_FALSE(applied);
    EXPECT_NE(std::string(error).find(c.error), std::string::npos) << error;
    EXPECT_EQ(line, before);
  }
}

// The status string has room for five digits, so 921600 shows as B92160 and 4000000 as B40000.
// 14400 is neither a listed rate nor in the range from 115201 up, and 4000001 is just past its
// end. The twenty nines exceed 64 bits and are refused as not a number.
INSTANTIATE_TEST_SUITE_P(
    Specs, LineSpecs,
    ::testing::Values(SpecCase{"115200,8N1", "B11520C8-S1-PNO-XH", nullptr},
                      SpecCase{"9600,7E2,xon", "B9600-C7-S2-PYE-XY", nullptr},
                      SpecCase{"57600,8N1,rtscts", "B57600C8-S1-PNO-XH", nullptr},
                      SpecCase{"2400,8o1,none", "B2400-C8-S1-PYO-XN", nullptr},
                      SpecCase{"300", "B300 -C8-S1-PNO-XH", nullptr},
                      SpecCase{"230400,8N1", "B23040C8-S1-PNO-XH", nullptr},
                      SpecCase{"921600", "B92160C8-S1-PNO-XH", nullptr},
                      SpecCase{"4000000,8N1", "B40000C8-S1-PNO-XH", nullptr},
                      SpecCase{"4000001", "", "nor 115201..4000000"},
                      SpecCase{"14400", "", "not one of"},
                      SpecCase{"", "", "rate is missing"},
                      SpecCase{"fast", "", "not a number"},
                      SpecCase{"-9600", "", "not a number"},
                      SpecCase{"99999999999999999999", "", "not a number"},
                      SpecCase{"9600,9N1", "", "not like 8N1"},
                      SpecCase{"9600,8X1", "", "not like 8N1"},
                      SpecCase{"9600,8N3", "", "not like 8N1"},
                      SpecCase{"9600,8N", "", "not like 8N1"},
                      SpecCase{"9600,8N1,dtr", "", "not none, xon or rtscts"},
                      SpecCase{"9600,8N1,xon,", "", "more than rate, frame and flow"},
                      SpecCase{"9600,", "", "not like 8N1"}),
    [](const ::testing::TestParamInfo<SpecCase>& case_info) {
      // The empty spec gets a name of its own, since a parameterized test's name must not be
      // empty.
      return testing::CaseName(case_info.param.spec[0] ? case_info.param.spec : "Empty");
    });

}  // namespace
}  // namespace peliotre
