#include "ui/file_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "core/system.h"
#include "support/case_names.h"
#include "support/test_platform.h"

namespace peliotre {
namespace {

constexpr char kEnter = 0x0D;
constexpr char kEsc = 0x1B;
constexpr char kDown = 0x0A;
constexpr char kUp = 0x0B;
constexpr char kHome = 0x1A;  // empties the name field

class FileListTest : public ::testing::Test {
 public:
  void Type(const std::string& keys) {
    for (char c : keys) t.host.keyboard.Type(static_cast<uint8_t>(c));
  }
  void Files(const char* format, int count) {
    for (int i = 0; i < count; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, format, i);
      t.host.directory.Write(name, "x");
    }
  }
  // Types a new name into the prompt (the default removed first).
  FilePromptResult Prompt(FilePurpose purpose, const std::string& name_and_keys) {
    Type(std::string{kHome} + name_and_keys);
    return FilePrompt(*t, purpose);
  }
  std::string Name() { return t->file_selection.name; }
  bool ScreenShows(const std::string& text) {
    for (int row = 0; row < 25; ++row) {
      std::string line;
      for (int c = 0; c < 80; ++c) line += static_cast<char>(t->screen.cells.Read(row, c).character);
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  testing::TestSystem t;
};

TEST_F(FileListTest, AHundredMatchesShiftTheBufferAndUpAtTheTopBuildsItAgain) {
  Files("F%03d.TXT", 100);
  // To the last visible row, then the window down to the 70th entry, then
  // one more: the first entry is dropped and the 71st comes into view. T
  // keeps the list for the next prompt.
  FilePromptResult result = Prompt(FilePurpose::kTextUpload, "*.TXT" + std::string{kEnter} +
                                                                 std::string(19 + 50 + 1, kDown) + 't');
  FileSelection& s = t->file_selection;
  EXPECT_EQ(Name(), "F070.TXT");
  EXPECT_EQ(result.length, 8);
  EXPECT_TRUE(s.buffer_shifted);
  EXPECT_STREQ(s.matches[0], "F001.TXT");
  EXPECT_STREQ(s.matches[69], "F070.TXT");
  EXPECT_EQ(s.match_count, 70);
  // Back up to the top of the shifted list, and once more: built again from
  // the first match.
  Type(std::string(19 + 50, kUp) + kUp + kEnter);
  result = FilePrompt(*t, FilePurpose::kTextUpload);
  EXPECT_EQ(result.key, kEnter);
  EXPECT_EQ(Name(), "F000.TXT");
  EXPECT_FALSE(s.buffer_shifted);
  EXPECT_TRUE(s.chosen_from_list);
  EXPECT_EQ(t.host.speaker.beeps, 1);
  EXPECT_STREQ(t->startup.upload_prompt, "*.TXT");  // the typed name became the default
}

TEST_F(FileListTest, EnterChoosesTheHighlightedEntryAfterTheDirectoryPart) {
  mkdir(t.host.directory.File("data").c_str(), 0755);
  t.host.directory.Write("data/ONE.TXT", "1");
  t.host.directory.Write("data/TWO.TXT", "2");
  FilePromptResult result = Prompt(FilePurpose::kBinaryUpload, "data/*.TXT" + std::string{kEnter, kDown, kEnter});
  EXPECT_EQ(result.length, 12);
  EXPECT_EQ(Name(), "data/TWO.TXT");
}

// A name longer than the list box shows is listed cut at the box's edge and
// chosen whole.
TEST_F(FileListTest, LongLinuxNamesAreListedCutAndChosenWhole) {
  const std::string long_name = std::string(40, 'L') + ".TXT";
  t.host.directory.Write(long_name, "x");
  Prompt(FilePurpose::kTextUpload, "*.TXT" + std::string{kEnter, kEnter});
  EXPECT_EQ(t->file_selection.match_count, 1);
  EXPECT_EQ(Name(), long_name);
  // Row 2 of the box: the name's first 30 characters, then the frame.
  EXPECT_EQ(t->screen.cells.Read(1, 30).character, 'L');
  EXPECT_NE(t->screen.cells.Read(1, 31).character, 'L');
  EXPECT_NE(t->screen.cells.Read(1, 32).character, 'L');
}

// The last typed name comes back whole as the next prompt's default, even
// where it is longer than a start-up default.
TEST_F(FileListTest, TheRememberedNameIsOfferedWhole) {
  const std::string name = "transfers/a-rather-long-linux-name-v2.txt";
  for (FilePurpose purpose : {FilePurpose::kTextUpload, FilePurpose::kBinaryUpload, FilePurpose::kProgramStart}) {
    const std::string typed = purpose == FilePurpose::kProgramStart ? "transfers/a-rather-long-program-name" : name;
    Prompt(purpose, typed + kEnter);
    Type(std::string{kEnter});
    FilePromptResult again = FilePrompt(*t, purpose);
    EXPECT_EQ(Name(), typed);
    EXPECT_EQ(again.length, typed.size());
  }
}

TEST_F(FileListTest, ControlCodesInANameAreShownNotObeyed) {
  t.host.directory.Write("A\x1b[2J.TXT", "x");
  Prompt(FilePurpose::kTextUpload, "*.TXT" + std::string{kEnter, kEsc});
  EXPECT_EQ(t->screen.cells.Read(1, 1).character, 'A');
  EXPECT_EQ(t->screen.cells.Read(1, 2).character, 0x1B);
  EXPECT_TRUE(ScreenShows(" File Selection CR,T"));  // the screen was not cleared
}

TEST_F(FileListTest, AChosenNameThatDoesNotFitAfterTheDirectoryIsAWrongName) {
  std::string directory(45, 'd');
  mkdir(t.host.directory.File(directory).c_str(), 0755);
  t.host.directory.Write(directory + "/ABCDEFGHIJKL.TXT", "x");
  FilePromptResult result = Prompt(FilePurpose::kTextUpload, directory + "/*.TXT" + kEnter + kEnter + kEsc);
  EXPECT_TRUE(ScreenShows(" Input file name is wrong"));
  EXPECT_EQ(result.key, kEsc);
  EXPECT_EQ(result.length, 0);
}

TEST_F(FileListTest, NoMatchShowsNoCorrespondenceAndCancels) {
  FilePromptResult result = Prompt(FilePurpose::kTextUpload, "*.NONE" + std::string{kEnter} + "x");
  EXPECT_TRUE(ScreenShows("no correspondence"));
  EXPECT_EQ(result.key, kEsc);
  EXPECT_EQ(result.length, 0);
  EXPECT_EQ(t.host.keyboard.Remaining(), 0u);
}

struct NameCase {
  FilePurpose purpose;
  std::string typed;
  bool refused;
};

class NameRules : public FileListTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameRules, WrongNamesAreRefusedWithTheMessage) {
  const NameCase& c = GetParam();
  // A refused name gives the message and an empty prompt; ESC ends it then.
  FilePromptResult result = Prompt(c.purpose, c.typed + kEnter + kEsc);
  EXPECT_EQ(ScreenShows(" Input file name is wrong"), c.refused) << c.typed;
  if (!c.refused) {
    EXPECT_EQ(Name(), c.typed);
    EXPECT_EQ(result.length, c.typed.size());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameRules,
    ::testing::Values(NameCase{FilePurpose::kLogFile, "LOG*.TXT", true},
                      NameCase{FilePurpose::kBinaryDownload, "DOWN?.BIN", true},
                      NameCase{FilePurpose::kLogFile, "capture.log", false},
                      NameCase{FilePurpose::kLogFile, ".TXT", true},
                      NameCase{FilePurpose::kBinaryDownload, "a-rather-long-linux-name.tar.gz", false},
                      NameCase{FilePurpose::kProgramStart, "TEST.PRG", true},
                      NameCase{FilePurpose::kProgramStart, "TEST", false},
                      NameCase{FilePurpose::kProgramStart, std::string(54, 'P') + "*", true},
                      NameCase{FilePurpose::kTextUpload, "NOTES.TXT", false}),
    [](const ::testing::TestParamInfo<NameCase>& case_info) {
      return testing::CaseName(case_info.param.typed) + (case_info.param.refused ? "_Refused" : "_Taken");
    });

TEST_F(FileListTest, ProgramStartListsProgramsForTheDefaultPattern) {
  t.host.directory.Write("ALPHA.PRG", "");
  t.host.directory.Write("BETA.PRG", "");
  t.host.directory.Write("OTHER.TXT", "");
  Type(std::string{kEnter, kDown, kEnter});  // the default "*"
  FilePromptResult result = FilePrompt(*t, FilePurpose::kProgramStart);
  EXPECT_STREQ(t->file_selection.pattern, "*.PRG");
  EXPECT_EQ(t->file_selection.match_count, 2);
  EXPECT_EQ(Name(), "BETA.PRG");
  EXPECT_EQ(result.length, 8);
}

TEST_F(FileListTest, TypeKeyKeepsTheListForTheNextPrompt) {
  Files("T%d.TXT", 3);
  Prompt(FilePurpose::kTextUpload, "*.TXT" + std::string{kEnter, kDown, 't'});
  EXPECT_TRUE(t->file_selection.display_mode);
  EXPECT_EQ(Name(), "T1.TXT");
  // The next prompt asks nothing: the same list, on the same row.
  Type(std::string{kDown, kEnter});
  FilePromptResult result = FilePrompt(*t, FilePurpose::kTextUpload);
  EXPECT_FALSE(t->file_selection.display_mode);
  EXPECT_EQ(Name(), "T2.TXT");
  EXPECT_EQ(result.length, 6);
  // T is refused elsewhere.
  Prompt(FilePurpose::kBinaryUpload, "*.TXT" + std::string{kEnter, 'T', kEnter});
  EXPECT_FALSE(t->file_selection.display_mode);
  EXPECT_EQ(t.host.speaker.beeps, 1);
}

TEST_F(FileListTest, EscInTheListCancels) {
  Files("E%d.TXT", 2);
  FilePromptResult result = Prompt(FilePurpose::kTextUpload, "*.TXT" + std::string{kEnter, kEsc});
  EXPECT_EQ(result.key, kEsc);
  EXPECT_EQ(result.length, 0);
}

TEST_F(FileListTest, AnEmptyNameIsReturnedAsSuch) {
  FilePromptResult result = Prompt(FilePurpose::kLogFile, std::string{kEnter});
  EXPECT_EQ(result.key, kEnter);
  EXPECT_EQ(result.length, 0);
}

}  // namespace
}  // namespace peliotre
