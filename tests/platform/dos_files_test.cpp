/*
 * Checks how DOS file names, searches and attributes are carried over to files on the host. Most
 * tests fill a temporary directory under host names, make it the starting directory of a DosFiles,
 * and then reach the files by DOS names in another case. Wildcard matching and the packed date are
 * plain functions and are tested without files.
 */
#include "platform/dos_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "support/test_platform.h"

namespace peliotre {
namespace {

using testing::TempDirectory;

TEST(DosWildcardMatch, FollowsDosRulesForBaseAndExtension) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // Base and extension are matched apart and without regard to case, so "*.*" also takes a name
  // that has no extension, and "*." takes only such names. "T?ST.PRG" refuses "TST.PRG" because
  // the "?" uses up the S and the pattern's S then meets the T.
  const Case cases[] = {
      {"*.PRG", "test.prg", true},      {"*.PRG", "test.prgx", false}, {"*.*", "readme", true},
      {"*.*", "a.b", true},             {"*", "anything.txt", true},   {"T?ST.PRG", "TEST.PRG", true},
      {"TEST?.PRG", "TEST.PRG", true},  // "?" also matches nothing at the end of its part
      {"T?ST.PRG", "TST.PRG", false},   {"A*.TXT", "abc.txt", true},   {"A*.TXT", "bac.txt", false},
      {"LOG.*", "log", true},           {"*.", "noext", true},         {"*.", "has.ext", false},
  };
  for (const auto& c : cases) EXPECT_EQ(DosWildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(DosFiles, MapsDosNamesToExistingFiles) {
  TempDirectory dir;
  dir.Write("autoexec.prg", "x");
  std::filesystem::create_directory(dir.File("Data"));
  dir.Write("Data/log.txt", "y");
  DosFiles files(dir.path());
  EXPECT_EQ(files.HostPath("AUTOEXEC.PRG"), dir.File("autoexec.prg"));
  // The drive letter is dropped, backslashes separate directories, and each part is looked up
  // without regard to case: DATA finds Data, LOG.TXT finds log.txt.
  EXPECT_EQ(files.HostPath("C:DATA\\LOG.TXT"), dir.File("Data/log.txt"));
  // A path from the root stays one: the Linux root, found case-insensitively.
  EXPECT_EQ(files.HostPath((dir.path() + "\\DATA\\LOG.TXT").c_str()), dir.File("Data/log.txt"));
  EXPECT_EQ(files.HostPath("new.txt"), dir.File("new.txt"));  // not existing: as written
  int fd = files.Open("c:autoexec.prg", 0);
  ASSERT_GE(fd, 0);
  char byte = 0;
  EXPECT_EQ(files.Read(fd, &byte, 1), 1);
  EXPECT_EQ(byte, 'x');
  EXPECT_TRUE(files.Close(fd));
  EXPECT_LT(files.Open("Data", 0), 0);  // a directory is not a file
}

TEST(DosFiles, FindFirstAndNextListMatchesInNameOrder) {
  TempDirectory dir;
  for (const char* name : {"c.prg", "a.prg", "b.txt", "B.PRG"}) dir.Write(name, "");
  std::filesystem::create_directory(dir.File("sub.prg"));
  DosFiles files(dir.path());
  FindRecord record;
  std::vector<std::string> found;
  for (bool more = files.FindFirst("*.PRG", 0, &record); more; more = files.FindNext(&record))
    found.push_back(record.name);
  // The order is by character code, so the capital B comes before the small a.
  EXPECT_EQ(found, (std::vector<std::string>{"B.PRG", "a.prg", "c.prg"}));
  EXPECT_TRUE(files.FindFirst("*.PRG", dos_attribute::kDirectory, &record));
  // FindFirst has already delivered one match. The three files and the directory sub.prg make
  // four.
  int count = 1;
  while (files.FindNext(&record)) ++count;
  EXPECT_EQ(count, 4);  // the directory too, when asked for
  EXPECT_FALSE(files.FindFirst("*.XYZ", 0, &record));
}

TEST(DosFiles, RenameNeverReplacesAFile) {
  TempDirectory dir;
  dir.Write("a.txt", "a");
  dir.Write("b.txt", "b");
  DosFiles files(dir.path());
  // The target exists as b.txt, so the name must be looked up without regard to case before
  // renaming. The host's own rename would replace an existing file silently.
  EXPECT_FALSE(files.Rename("A.TXT", "B.TXT"));
  EXPECT_TRUE(files.Rename("A.TXT", "C.TXT"));
  EXPECT_EQ(dir.Read("C.TXT"), "a");
}

TEST(DosFiles, AFileWithoutWritePermissionIsReadOnlyEvenForRoot) {
  TempDirectory dir;
  dir.Write("ro.txt", "kept");
  using std::filesystem::perms;
  // Root may write to a file whatever its permission bits say, so the refusals below have to come
  // from looking at the bits, not from a failing open. Modes 1 and 2 ask for writing and are
  // refused; mode 0 only reads.
  std::filesystem::permissions(dir.File("ro.txt"), perms::owner_read | perms::group_read);
  DosFiles files(dir.path());
  EXPECT_EQ(files.Create("RO.TXT", 0), -1);
  EXPECT_EQ(files.Open("RO.TXT", 1), -1);
  EXPECT_EQ(files.Open("RO.TXT", 2), -1);
  EXPECT_FALSE(files.Delete("RO.TXT"));
  int reader = files.Open("RO.TXT", 0);
  EXPECT_GE(reader, 0) << "reading is allowed";
  files.Close(reader);
  EXPECT_EQ(dir.Read("ro.txt"), "kept");
  FindRecord record;
  ASSERT_TRUE(files.FindFirst("RO.TXT", 0, &record));
  EXPECT_TRUE(record.attribute & dos_attribute::kReadOnly);
}

TEST(DosFiles, SameFileSeesThroughCaseAndPaths) {
  TempDirectory dir;
  dir.Write("data.txt", "x");
  dir.Write("other.txt", "y");
  std::filesystem::create_directory(dir.File("sub"));
  DosFiles files(dir.path());
  EXPECT_TRUE(files.SameFile("DATA.TXT", "data.txt"));
  EXPECT_TRUE(files.SameFile("SUB\\..\\DATA.TXT", "DATA.TXT"));
  EXPECT_FALSE(files.SameFile("DATA.TXT", "OTHER.TXT"));
  // A name with no file behind it is the same file as no other.
  EXPECT_FALSE(files.SameFile("DATA.TXT", "MISSING.TXT"));
}

TEST(DosDateTime, RoundTripsThroughThePackedForm) {
  uint16_t date = 0, time = 0;
  // The packed date holds the years since 1980, the month and the day in 7, 4 and 5 bits. The time
  // holds hours, minutes and units of two seconds in 5, 6 and 5 bits, so the 15 here means
  // 13:45:30. An odd second could not survive the round trip.
  int64_t when = FromDosDateTime(static_cast<uint16_t>((2019 - 1980) << 9 | 7 << 5 | 5),
                                 static_cast<uint16_t>(13 << 11 | 45 << 5 | 15));
  ToDosDateTime(when, &date, &time);
  EXPECT_EQ(date >> 9, 2019 - 1980);
  EXPECT_EQ((date >> 5) & 15, 7);
  EXPECT_EQ(date & 31, 5);
  EXPECT_EQ(time >> 11, 13);
  EXPECT_EQ((time >> 5) & 63, 45);
  EXPECT_EQ(time & 31, 15);
}

}  // namespace
}  // namespace peliotre
