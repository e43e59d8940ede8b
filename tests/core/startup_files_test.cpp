#include "core/startup_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "serial/line_settings_text.h"
#include "support/test_platform.h"

namespace peliotre {
namespace {

struct HpriResult {
  StartupOptions startup;
  Options options;
  std::string applied;  // the R texts handed to the settings parser
};

HpriResult* current = nullptr;

bool RecordSettings(System&, const char* text) {
  current->applied += std::string(text) + "|";
  return true;
}

void ReadHpri(const std::string& text, HpriResult& result) {
  current = &result;
  testing::TestSystem dummy;
  HpriReader reader(result.startup, result.options, dummy.system.get(), RecordSettings);
  for (char c : text) reader.Feed(static_cast<uint8_t>(c));
  reader.Finish();
}

TEST(HpriReader, FlagItemsAndLowerCaseLetters) {
  HpriResult r;
  ReadHpri("*C *S *J *V *L *x *s", r);
  EXPECT_TRUE(r.options.start_in_line_editor);
  EXPECT_TRUE(r.options.beep_off);
  EXPECT_TRUE(r.options.lf_add);
  EXPECT_TRUE(r.options.bright_background);
  HpriResult lower;
  ReadHpri("*c\r\n*s\r\n*j\r\n", lower);
  EXPECT_FALSE(lower.options.start_in_line_editor);
  EXPECT_FALSE(lower.options.beep_off);
  EXPECT_FALSE(lower.options.lf_add);
}

TEST(HpriReader, ValuesComeFromTheNextLineAndAreCutAtTheirCapacity) {
  HpriResult r;
  ReadHpri("*P program prompt\r\nABCDEFGHIJKLMNOPQRSTUVWXY*J\r\n*U\r\n*.TXT\r\n*D\r\n/bin/bash\r\n", r);
  EXPECT_STREQ(r.startup.program_prompt, "ABCDEFGHIJKLMNOPQRS");  // 25 characters, the first 19 kept
  EXPECT_TRUE(r.options.lf_add);  // a "*" in the rest of a cut line still counts
  EXPECT_STREQ(r.startup.upload_prompt, "*.TXT");
  EXPECT_STREQ(r.startup.interpreter_path, "/bin/bash");
}

TEST(HpriReader, AnEmptyValueLineKeepsThePreviousValue) {
  HpriResult r;
  ReadHpri("*U\r\n\r\n*B\r\nab\r\n", r);
  EXPECT_STREQ(r.startup.upload_prompt, "*.*");
  EXPECT_STREQ(r.startup.binary_prompt, "ab");  // shorter than "*.*": ends at its own NUL
}

TEST(HpriReader, OneCharacterItems) {
  HpriResult colour;
  ReadHpri("*A\r\n9\r\n", colour);
  EXPECT_EQ(colour.options.terminal_colour, '9');  // start-up then falls back to 7
  HpriResult pacing;
  ReadHpri("*H\r\n!rest\r\n", pacing);
  EXPECT_EQ(pacing.options.pacing_factor, 0x21);
  HpriResult digit;
  ReadHpri("*H\r\n5\r\n*M\r\nx\r\n", digit);
  EXPECT_EQ(digit.options.pacing_factor, 0x35);
}

TEST(HpriReader, DosMenuTakesTheNextFourLinesWhateverTheyHold) {
  HpriResult r;
  ReadHpri("*E\r\nfirst\r\nsecond\r\n*J\r\n\r\n*V\r\n", r);
  EXPECT_STREQ(r.startup.dos_menu[0], "first");
  EXPECT_STREQ(r.startup.dos_menu[1], "second");
  EXPECT_STREQ(r.startup.dos_menu[2], "*J");
  EXPECT_STREQ(r.startup.dos_menu[3], "");  // an empty line is a line too
  EXPECT_FALSE(r.options.lf_add);
  EXPECT_TRUE(r.options.bright_background);
}

TEST(HpriReader, LongDosMenuLinesAreCutWithoutSpillingIntoTheNextEntry) {
  HpriResult r;
  std::string long_line(45, 'x');
  ReadHpri("*E\r\n" + long_line + "\r\nb\r\nc\r\nd\r\n", r);
  EXPECT_EQ(std::string(r.startup.dos_menu[0]), std::string(39, 'x'));
  EXPECT_STREQ(r.startup.dos_menu[1], "b");
  EXPECT_STREQ(r.startup.dos_menu[3], "d");
}

TEST(HpriReader, LineSettingsAreAppliedAndTheBufferEmptied) {
  HpriResult r;
  ReadHpri("*R\r\nB19200,C7\r\n*R\r\nB2400", r);  // the last value ends at the end of the file
  EXPECT_EQ(r.applied, "B19200,C7|B2400|");
  EXPECT_STREQ(r.startup.line_settings, "");
}

TEST(Ed12Reader, KeepsTwelveLinesOfAtMost58PrintableCharacters) {
  TwelveLineText text;
  Ed12Reader reader(text);
  std::string file = std::string(70, 'a') + "\r\n" + "b\x01\tc\r\n";
  for (int i = 3; i <= 13; ++i) file += "line" + std::to_string(i) + "\r\n";
  bool more = true;
  for (char c : file) more = reader.Feed(static_cast<uint8_t>(c)) && more;
  EXPECT_FALSE(more);
  EXPECT_EQ(std::string(text.lines[0]), std::string(58, 'a'));
  EXPECT_STREQ(text.lines[1], "bc");
  EXPECT_STREQ(text.lines[11], "line12");
}

// The twelve lines as the 12-line editor saves them (CR LF each, the rest of
// a longer older file after them) read back as twelve lines.
TEST(StartupFiles, Ed12AsTheEditorSavesItReadsBackAsTwelveLines) {
  testing::TestSystem system;
  std::string saved = "first\r\n\r\nthird \\r\r\n";
  for (int i = 3; i < 12; ++i) saved += "\r\n";
  saved += std::string(900, 'q');
  system.host.directory.Write("ED12", saved);
  ReadStartupFiles(*system, nullptr);
  EXPECT_EQ(std::string(system->twelve_lines.lines[0]), "first");
  EXPECT_EQ(std::string(system->twelve_lines.lines[2]), "third \\r");
  EXPECT_EQ(std::string(system->twelve_lines.lines[11]), "");
}

TEST(StartupFiles, ReadFromTheCurrentDirectoryAndSkippedWhenMissing) {
  testing::TestSystem system;
  ReadStartupFiles(*system, nullptr);  // neither file exists: nothing changes
  EXPECT_STREQ(system->startup.program_prompt, "*");
  EXPECT_EQ(system->options.load_purpose, 0);

  system.host.directory.Write("ED12", "hello\r\nworld\r\n\x1aignored\r\n");
  system.host.directory.Write("hpri", "*P\r\n*.PRG\r\n*S\r\n");
  ReadStartupFiles(*system, nullptr);
  EXPECT_STREQ(system->twelve_lines.lines[0], "hello");
  EXPECT_STREQ(system->twelve_lines.lines[1], "world");
  EXPECT_STREQ(system->twelve_lines.lines[2], "");
  EXPECT_STREQ(system->startup.program_prompt, "*.PRG");
  EXPECT_TRUE(system->options.beep_off);
  EXPECT_FALSE(system->slots.IsOpen(slot::kReader));
}

// A FIFO would block start-up in its open for ever, a device never end:
// neither is a start-up file.
TEST(StartupFiles, FifoAndDeviceAreTakenAsMissing) {
  testing::TestSystem system;
  ASSERT_EQ(mkfifo(system.host.directory.File("ED12").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", system.host.directory.File("HPRI").c_str()), 0);
  ReadStartupFiles(*system, nullptr);
  EXPECT_STREQ(system->startup.program_prompt, "*");
  EXPECT_FALSE(system->slots.IsOpen(slot::kReader));
}

TEST(StartupFiles, EscapeTypedDuringReadingStopsIt) {
  testing::TestSystem system;
  system.host.directory.Write("HPRI", "*S\r\n*J\r\n");
  system.host.keyboard.Type(KeyWord(0x01, 0x1B));
  ReadStartupFiles(*system, nullptr);
  EXPECT_FALSE(system->options.beep_off);
  EXPECT_EQ(system.host.speaker.beeps, 1);
}

// The sample that docs/hpri.md explains: every item it sets arrives whole
// (nothing cut at a capacity, nothing run into the next item) and its line
// settings pass the settings parser, which would otherwise drop them
// without a word.
bool example_settings_valid = false;

bool ApplyAndRecord(System& system, const char* text) {
  example_settings_valid = ApplySettingsTextToBothPorts(system, text);
  return example_settings_valid;
}

TEST(HpriReader, TheExampleFileIsReadWholeAndItsSettingsAreValid) {
  std::ifstream file(PELIOTRE_SOURCE_DIR "/examples/HPRI", std::ios::binary);
  ASSERT_TRUE(file) << "examples/HPRI not found";
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  StartupOptions startup;
  Options options;
  testing::TestSystem test;
  HpriReader reader(startup, options, test.system.get(), ApplyAndRecord);
  for (char c : text) reader.Feed(static_cast<uint8_t>(c));
  reader.Finish();
  EXPECT_TRUE(example_settings_valid);
  EXPECT_STREQ(startup.program_prompt, "*.PRG");
  EXPECT_STREQ(startup.upload_prompt, "*.TXT");
  EXPECT_STREQ(startup.binary_prompt, "*.*");
  EXPECT_STREQ(startup.interpreter_path, "/bin/sh");
  EXPECT_STREQ(startup.dos_menu[0], "ls -l");
  EXPECT_STREQ(startup.dos_menu[1], "df -h .");
  EXPECT_STREQ(startup.dos_menu[2], "date");
  EXPECT_STREQ(startup.dos_menu[3], "tail -20 CAPTURE.TXT");
  EXPECT_EQ(options.terminal_colour, '7');
  EXPECT_TRUE(options.lf_add);
  EXPECT_FALSE(options.start_in_line_editor);  // no comment line starts an item by accident
  EXPECT_FALSE(options.beep_off);
  EXPECT_FALSE(options.bright_background);
}

}  // namespace
}  // namespace peliotre
