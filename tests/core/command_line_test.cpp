/*
 * Drives ParseCommandLine with short word lists and checks the verdict it returns, the fields it
 * fills and the text of its refusals. Parse supplies the program name, so a test lists just what a
 * user would type after it. One table pairs word lists with acceptance or an exact message; the
 * separate tests look at where accepted values end up. Some tests pass the same CommandLine and
 * error string to several calls, so each expectation concerns what the latest call left there.
 * ProgramBaseName is checked by itself, without the parser.
 */
#include "core/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace peliotre {
namespace {

// Puts a program name in front, because the parser takes the first entry as the program and not as
// an option. The vector is a copy, so the insertion also works for the words of a const
// OptionCase. Unlike the argv of main, the array has no null pointer after its last word: the
// parser has to go by the count.
bool Parse(std::vector<const char*> words, CommandLine* line, std::string* error) {
  words.insert(words.begin(), "peliotre");
  return ParseCommandLine(static_cast<int>(words.size()), words.data(), line, error);
}

TEST(CommandLine, ProgramWordsBecomeTheDosCommandTail) {
  CommandLine line;
  std::string error;
  // The options are taken out wherever they stand, even after the program words have begun. What
  // remains is joined with one space and closed with a carriage return, so TE and ST give "TE
  // ST\r".
  ASSERT_TRUE(Parse({"--com1", "/dev/ttyUSB0", "TE", "ST", "--headless"}, &line, &error));
  EXPECT_EQ(line.com_device[0], "/dev/ttyUSB0");
  EXPECT_TRUE(line.com_device[1].empty());
  EXPECT_TRUE(line.headless);
  EXPECT_EQ(line.command_tail, "TE ST\r");

  CommandLine none;
  // With no program words the tail is still a carriage return, not an empty string.
  ASSERT_TRUE(Parse({}, &none, &error));
  EXPECT_EQ(none.command_tail, "\r");

  CommandLine dashed;
  // The "--" itself is dropped; the word after it goes to the program although it looks like an
  // option.
  ASSERT_TRUE(Parse({"--", "--odd-name"}, &dashed, &error));
  EXPECT_EQ(dashed.command_tail, "--odd-name\r");
}

TEST(CommandLine, RefusesUnknownOptionsAndMissingValues) {
  CommandLine line;
  std::string error;
  EXPECT_FALSE(Parse({"--colour"}, &line, &error));
  EXPECT_NE(error.find("--colour"), std::string::npos);
  // The option is the last word, so there is nothing for it to take as its value.
  EXPECT_FALSE(Parse({"--screen-dump"}, &line, &error));
  EXPECT_NE(error.find("needs a value"), std::string::npos);
}

// Options as a Linux user writes them: short help, NAME=VALUE, "--" ends
// the options, an empty value is a mistake, a device is no program name.
struct OptionCase {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits or underscores.
  const char* name;
  std::vector<const char*> words;
  const char* error;  // nullptr: accepted
};

class CommandLineOptions : public ::testing::TestWithParam<OptionCase> {};

// A refusal must match the whole message, so a changed wording in the parser has to be changed in
// the table too. For an accepted case just the verdict counts, and the parser's message is printed
// if it refused after all.
TEST_P(CommandLineOptions, AcceptOrRefuse) {
  const OptionCase& c = GetParam();
  CommandLine line;
  std::string error;
  bool accepted = Parse(c.words, &line, &error);
  if (c.error == nullptr) {
    EXPECT_TRUE(accepted) << error;
  } else {
    EXPECT_FALSE(accepted);
    EXPECT_EQ(error, c.error);
  }
}

// The history cases sit on both sides of the range: 0 and 200000 pass, 200001 and -5 do not. 10k
// fails for its trailing letter, and the long run of nines, too big for 64 bits, must get the same
// message instead of wrapping into the range. A value given with an equals sign is reported as a
// separate word, so --history=-5 reads "--history -5", while a flag given a value is reported
// whole, as an unknown option.
INSTANTIATE_TEST_SUITE_P(
    Words, CommandLineOptions,
    ::testing::Values(OptionCase{"ShortHelp", {"-h"}, nullptr},
                      OptionCase{"EqualsValue", {"--com1=/dev/ttyUSB0"}, nullptr},
                      OptionCase{"UnknownShortOption", {"-x"}, "unknown option -x"},
                      OptionCase{"LoneDashIsAnOption", {"-"}, "unknown option -"},
                      OptionCase{"EmptyValue", {"--com1", ""}, "option --com1 needs a value, not an empty word"},
                      OptionCase{"EmptyEqualsValue", {"--check="}, "option --check needs a value, not an empty word"},
                      OptionCase{"MissingValue", {"--compile"}, "option --compile needs a value"},
                      OptionCase{"EqualsOnAFlag", {"--headless=1"}, "unknown option --headless=1"},
                      OptionCase{"DeviceAsProgram", {"/dev/null"},
                                 "/dev/null is a device: did you mean --com1 /dev/null?"},
                      OptionCase{"DashesAfterTheEnd", {"--", "-h"}, nullptr},
                      OptionCase{"HistoryOff", {"--history", "0"}, nullptr},
                      OptionCase{"HistoryAtMost", {"--history=200000"}, nullptr},
                      OptionCase{"HistoryTooLarge", {"--history", "200001"},
                                 "--history 200001: give a number of rows from 0 to 200000"},
                      OptionCase{"HistoryNegative", {"--history=-5"},
                                 "--history -5: give a number of rows from 0 to 200000"},
                      OptionCase{"HistoryNotANumber", {"--history", "10k"},
                                 "--history 10k: give a number of rows from 0 to 200000"},
                      OptionCase{"HistoryFarTooLong", {"--history", "99999999999999999999999"},
                                 "--history 99999999999999999999999: give a number of rows from 0 to 200000"},
                      OptionCase{"InputMaps", {"--imap", "lfcrlf,igncr", "--omap=crlf,bsdel"}, nullptr},
                      OptionCase{"UnknownInputMapWord", {"--imap", "lfcrlf,crcrlf"},
                                 "--imap: unknown map word 'crcrlf' (lfcrlf, crlf, igncr, ignlf)"},
                      OptionCase{"ShowTimestampsNeedsTwoFiles", {"--show-timestamps", "LOG"},
                                 "option --show-timestamps needs the log and the timestamp file"},
                      OptionCase{"OutputMapWordOfInput", {"--omap", "ignlf"},
                                 "--omap: unknown map word 'ignlf' (crlf or lf, delbs, bsdel)"},
                      OptionCase{"LineSpec", {"--line1", "9600,7E2,xon", "--line2=57600,8N1,rtscts"}, nullptr},
                      OptionCase{"BadLineSpec", {"--line2", "9600,8N3"},
                                 "option --line2 9600,8N3: the frame is not like 8N1 (data bits 7 or 8, parity N, "
                                 "E or O, stop bits 1 or 2)"},
                      OptionCase{"RateWithFrame", {"-b", "9600,8N1"}, "option -b 9600,8N1: a rate alone, as 115200"},
                      OptionCase{"Rs485Delays", {"--rs485=5,10"}, nullptr},
                      OptionCase{"Rs485Half", {"--rs485=5"},
                                 "option --rs485 wants BEFORE,AFTER in milliseconds (0..1000), not 5"},
                      OptionCase{"Rs485Negative", {"--rs485=-1,2"},
                                 "option --rs485 wants BEFORE,AFTER in milliseconds (0..1000), not -1,2"}),
    [](const ::testing::TestParamInfo<OptionCase>& case_info) { return std::string(case_info.param.name); });

TEST(CommandLine, ValuesAndHelpReachTheirFields) {
  CommandLine line;
  std::string error;
  // The first -h asks for help; the second comes after "--" and so becomes the program's word.
  ASSERT_TRUE(Parse({"--com1=/dev/ttyUSB0", "--com2", "loopback", "-h", "--", "-h"}, &line, &error));
  EXPECT_EQ(line.com_device[0], "/dev/ttyUSB0");
  EXPECT_EQ(line.com_device[1], "loopback");
  EXPECT_TRUE(line.help);
  EXPECT_EQ(line.command_tail, "-h\r");
  // No --history was given, so this is the default.
  EXPECT_EQ(line.history_rows, 10000);
  ASSERT_TRUE(Parse({"--history", "25"}, &line, &error));
  EXPECT_EQ(line.history_rows, 25);
}

TEST(CommandLine, PortOptionsReachTheirFields) {
  CommandLine line;
  std::string error;
  // The rate of -b and the settings of --line1 are kept side by side as text: 230400 does not
  // replace the 9600. The one word --rs485=3,4 fills three fields, the flag and the delays before
  // and after.
  ASSERT_TRUE(Parse({"-b", "230400", "--line1", "9600,7E2", "--no-rts", "--rs485=3,4", "--list"}, &line, &error));
  EXPECT_EQ(line.line_spec[0], "9600,7E2");
  EXPECT_EQ(line.com1_rate, "230400");
  EXPECT_TRUE(line.line_spec[1].empty());
  // Each of the two flags stands alone: --no-rts leaves this one as it was.
  EXPECT_FALSE(line.no_dtr);
  EXPECT_TRUE(line.no_rts);
  EXPECT_TRUE(line.rs485);
  EXPECT_EQ(line.rs485_before_ms, 3);
  EXPECT_EQ(line.rs485_after_ms, 4);
  EXPECT_TRUE(line.list);
}

TEST(CommandLine, ProgramBaseNameAsProgramWords) {
  EXPECT_EQ(ProgramBaseName("MYTEST"), "MYTEST");
  // The space goes as well as the extension, while the case of the letters is kept.
  EXPECT_EQ(ProgramBaseName("MY TEST.PRG"), "MYTEST");
  EXPECT_EQ(ProgramBaseName("mytest.prg"), "mytest");
  // Cutting the extension here would leave an empty name, so the whole word stays.
  EXPECT_EQ(ProgramBaseName(".PRG"), ".PRG");
}

TEST(CommandLine, ToolsAndInformation) {
  CommandLine line;
  std::string error;
  // --help does not stop the parser: the words after it are still read, down to the value of
  // --screen-dump.
  ASSERT_TRUE(Parse({"--check", "LOGIN", "--help", "--version", "--screen-dump", "out.txt"}, &line, &error));
  EXPECT_EQ(line.check_program, "LOGIN");
  EXPECT_TRUE(line.help);
  EXPECT_TRUE(line.version);
  EXPECT_EQ(line.screen_dump, "out.txt");
}

}  // namespace
}  // namespace peliotre

namespace peliotre {
namespace {

TEST(CommandLine, UnattendedOptionsReachTheirFields) {
  CommandLine line;
  std::string error;
  ASSERT_TRUE(Parse({"--headless", "--keep-running", "--exit-status", "RCODE", "--failure-report=f.txt", "JOB"}, &line,
                    &error))
      << error;
  EXPECT_TRUE(line.keep_running);
  // --keep-running must not set its counterpart, which has an option of its own below.
  EXPECT_FALSE(line.exit_when_done);
  EXPECT_EQ(line.exit_status_memory, "RCODE");
  EXPECT_EQ(line.failure_report, "f.txt");
  EXPECT_EQ(line.command_tail, "JOB\r");
  CommandLine done;
  ASSERT_TRUE(Parse({"--exit-when-done"}, &done, &error));
  EXPECT_TRUE(done.exit_when_done);
  EXPECT_FALSE(Parse({"--failure-report"}, &done, &error));
  EXPECT_EQ(error, "option --failure-report needs a value");
  // An equals sign with nothing behind it counts as an empty value, which has a different message
  // from a value that is absent.
  EXPECT_FALSE(Parse({"--exit-status="}, &done, &error));
  EXPECT_EQ(error, "option --exit-status needs a value, not an empty word");
  EXPECT_FALSE(Parse({"--keep-running=yes"}, &done, &error));
  EXPECT_EQ(error, "unknown option --keep-running=yes");
}

}  // namespace
}  // namespace peliotre
