/*
 * Drives file slots against real files in a temporary directory and compares return codes, byte
 * counts and what ends up on disk. Each test puts a FileSlots on top of a DosFiles and addresses
 * files by slot number. A closed slot has handle 0; opening, creating and closing return 0 for
 * success and 1 for failure.
 */
#include "common/file_slots.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "support/test_platform.h"

namespace peliotre {
namespace {

using testing::TempDirectory;

TEST(FileSlots, OpenReadWriteSeekClose) {
  TempDirectory dir;
  DosFiles files(dir.path());
  FileSlots slots(files);
  ASSERT_EQ(slots.Create(slot::kLog, "LOG.TXT", 0), 0);
  EXPECT_NE(slots.HandleOf(slot::kLog), 0u);
  // Takes 3 characters and adds a line end, so the file holds "hel\r\n": the end is at 5, and 4
  // bytes remain from offset 1.
  EXPECT_EQ(slots.WriteString(slot::kLog, "hello", 3, true), 0);
  EXPECT_EQ(slots.Seek(slot::kLog, 2, 0), 5u);
  EXPECT_EQ(slots.Seek(slot::kLog, 0, 1), 1u);
  char buffer[8] = {};
  EXPECT_EQ(slots.Read(slot::kLog, buffer, 8), 4u);
  EXPECT_STREQ(buffer, "el\r\n");
  EXPECT_EQ(slots.Read(slot::kLog, buffer, 8), 0u);
  EXPECT_FALSE(slots.LastReadFailed());
  EXPECT_EQ(slots.Close(slot::kLog), 0);
  EXPECT_EQ(slots.HandleOf(slot::kLog), 0u);
}

TEST(FileSlots, ClosingAClosedSlotFailsAndTheSlotStaysClosed) {
  TempDirectory dir;
  DosFiles files(dir.path());
  FileSlots slots(files);
  EXPECT_EQ(slots.Close(3), 1);
  EXPECT_EQ(slots.HandleOf(3), 0u);
  EXPECT_EQ(slots.Open(3, "MISSING.TXT", 0), 1);
  EXPECT_EQ(slots.Read(3, nullptr, 0), 0u);
  // A read count of 0 also means end of file; this flag tells the two apart.
  EXPECT_TRUE(slots.LastReadFailed());
  EXPECT_EQ(slots.Close(15), 1);  // no such slot
}

TEST(FileSlots, AFailedCloseStillFreesTheSlot) {
  TempDirectory dir;
  DosFiles files(dir.path());
  FileSlots slots(files);
  // The handle is the descriptor plus one, which keeps 0 free to mean closed.
  ASSERT_EQ(slots.Create(slot::kLog, "LOG.TXT", 0), 0);
  // The descriptor is gone, as Linux leaves it after any close, failed or not.
  close(static_cast<int>(slots.HandleOf(slot::kLog)) - 1);
  EXPECT_EQ(slots.Close(slot::kLog), 1);
  EXPECT_EQ(slots.HandleOf(slot::kLog), 0u);
  // A file opened now may get the same descriptor; the slot must not reach it.
  int other = files.Create("OTHER.TXT", 0);
  ASSERT_GE(other, 0);
  EXPECT_EQ(slots.Write(slot::kLog, "x", 1), 0u);
  files.Close(other);
  EXPECT_EQ(dir.Read("OTHER.TXT"), "");
}

// The total includes ".", ".." and the listing's own descriptor, so only compare two results with
// each other.
int OpenDescriptors() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (dir && readdir(dir)) ++count;
  if (dir) closedir(dir);
  return count;
}

TEST(FileSlots, ASlotOpenedAgainLetsGoOfItsPreviousFile) {
  TempDirectory dir;
  dir.Write("A.TXT", "a");
  dir.Write("B.TXT", "b");
  DosFiles files(dir.path());
  FileSlots slots(files);
  ASSERT_EQ(slots.Open(slot::kReader, "A.TXT", 0), 0);
  int open_with_one = OpenDescriptors();
  ASSERT_EQ(slots.Open(slot::kReader, "B.TXT", 0), 0);
  ASSERT_EQ(slots.Create(slot::kReader, "C.TXT", 0), 0);
  EXPECT_EQ(OpenDescriptors(), open_with_one);
  // A failed open leaves the slot's file as it was.
  EXPECT_EQ(slots.Open(slot::kReader, "MISSING.TXT", 0), 1);
  EXPECT_EQ(slots.Write(slot::kReader, "c", 1), 1u);
  EXPECT_EQ(slots.Close(slot::kReader), 0);
  EXPECT_EQ(dir.Read("C.TXT"), "c");
}

// A full disk writes fewer bytes than asked: stood in for by a file-size limit.
TEST(FileSlots, AShortWriteIsAFailureAndTheCountShowsWhatWasWritten) {
  TempDirectory dir;
  // The size limit and the ignored signal last as long as the process, so a child takes them and
  // the other tests keep writing freely.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal would kill the child at the limit; ignored, it lets the write return
    // short.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{10, 10};
    setrlimit(RLIMIT_FSIZE, &limit);
    DosFiles files(dir.path());
    FileSlots slots(files);
    // Each exit code names the step that failed, and _exit runs no destructors, so the child's
    // copy of dir leaves the directory to the parent.
    if (slots.Create(1, "FULL.TXT", 0) != 0) _exit(10);
    if (slots.Write(1, "0123456789ABCDEF", 16) != 10) _exit(11);
    if (slots.Write(1, "X", 1) != 0) _exit(12);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir.Read("FULL.TXT"), "0123456789");
}

}  // namespace
}  // namespace peliotre
