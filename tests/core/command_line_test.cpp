#include "core/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace peliotre {
namespace {

bool Parse(std::vector<const char*> words, CommandLine* line, std::string* error) {
  words.insert(words.begin(), "peliotre");
  return ParseCommandLine(static_cast<int>(words.size()), words.data(), line, error);
}

TEST(CommandLine, ProgramWordsBecomeTheDosCommandTail) {
  CommandLine line;
  std::string error;
  ASSERT_TRUE(Parse({"--com1", "/dev/ttyUSB0", "TE", "ST", "--headless"}, &line, &error));
  EXPECT_EQ(line.com_device[0], "/dev/ttyUSB0");
  EXPECT_TRUE(line.com_device[1].empty());
  EXPECT_TRUE(line.headless);
  EXPECT_EQ(line.command_tail, "TE ST\r");

  CommandLine none;
  ASSERT_TRUE(Parse({}, &none, &error));
  EXPECT_EQ(none.command_tail, "\r");

  CommandLine dashed;
  ASSERT_TRUE(Parse({"--", "--odd-name"}, &dashed, &error));
  EXPECT_EQ(dashed.command_tail, "--odd-name\r");
}

TEST(CommandLine, RefusesUnknownOptionsAndMissingValues) {
  CommandLine line;
  std::string error;
  EXPECT_FALSE(Parse({"--colour"}, &line, &error));
  EXPECT_NE(error.find("--colour"), std::string::npos);
  EXPECT_FALSE(Parse({"--screen-dump"}, &line, &error));
  EXPECT_NE(error.find("needs a value"), std::string::npos);
}

TEST(CommandLine, ToolsAndInformation) {
  CommandLine line;
  std::string error;
  ASSERT_TRUE(Parse({"--check", "LOGIN", "--help", "--version", "--screen-dump", "out.txt"}, &line, &error));
  EXPECT_EQ(line.check_program, "LOGIN");
  EXPECT_TRUE(line.help);
  EXPECT_TRUE(line.version);
  EXPECT_EQ(line.screen_dump, "out.txt");
}

}  // namespace
}  // namespace peliotre
