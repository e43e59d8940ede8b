/*
 * Runs small scripts against the file commands, the text filters and CLOSE, then compares the
 * files, memories and slots they leave with the expected ones. A test usually loads its lines
 * behind four fixed declarations, fills the memories, and steps or runs to the END, where it looks
 * at the result before the END itself is carried out. That order matters: memories are filled
 * after the load and before the lines that read them. Files are written and read back through the
 * fixture's host directory, and the capture test also feeds bytes to two in-memory ports. Loops
 * over cases share one fixture, so they renew whatever an earlier case could have left behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "command_family_fixture.h"
#include "common/termination.h"
#include "serial/log_capture.h"
#include "serial/terminal_mode.h"
#include "serial/uart.h"

namespace peliotre::testing {
namespace {

// Indexes into the string memories, in the order in which Declared() lists the WMEM lines. NUM is
// numeric and counts separately, so it is Number(0) and not index 3.
constexpr unsigned kTxt = 0, kRst = 1, kPat = 2;
constexpr unsigned kFirstLine = 4;  // after the declarations

class FileCommandsTest : public CommandFamilyTest {
 protected:
  // The declarations TXT, RST, PAT and NUM, the lines, and an END.
  static std::vector<std::string> Declared(std::initializer_list<std::string> lines) {
    // A declaration added here moves the tests' lines, so kFirstLine has to grow with it. A WMEM
    // put before the others would also shift kTxt, kRst and kPat.
    std::vector<std::string> all = {"WMEM \"TXT\"", "WMEM \"RST\"", "WMEM \"PAT\"", "MEM \"NUM\""};
    all.insert(all.end(), lines.begin(), lines.end());
    all.push_back("END \"0\"");
    return all;
  }
  // Loads the program without running the test's lines, which leaves room to fill memories before
  // RunToEnd() or StepTo().
  void StartLines(std::initializer_list<std::string> lines) { Start(Declared(lines)); }
  // Runs the lines to the END, memories still in place.
  void RunLines(std::initializer_list<std::string> lines) {
    // Suits lines that need no memory filled beforehand, because nothing can be set between the
    // load and the run.
    StartLines(lines);
    RunToEnd();
  }
  // Runs the program's next line alone.
  void StepLine() {
    // The target is the line below, so this fits a line that falls through. A GOTO needs StepTo()
    // with the line it finally leads to.
    unsigned line = pc();
    StepTo(line + 1);
  }
  void WriteFile(const std::string& name, const std::string& content) { sys.host.directory.Write(name, content); }
  std::string FileText(const std::string& name) { return sys.host.directory.Read(name); }
  bool FileExists(const std::string& name) { return std::filesystem::exists(sys.host.directory.File(name)); }
  // Call this after WriteFile(), since mode 0444 takes away the write permission that a later
  // write to the same name would need.
  void MakeReadOnly(const std::string& name) { chmod(sys.host.directory.File(name).c_str(), 0444); }
  // In-memory lines on both ports, for bytes that come through terminal mode.
  void ConnectLines() {
    // Both devices are attached before the ports are installed and programmed, so the set-up
    // already works on the in-memory lines.
    devices[0] = &AttachMemoryDevice(system(), 0);
    devices[1] = &AttachMemoryDevice(system(), 1);
    InstallPorts(system());
    ProgramPorts(system());
  }
  // The peer sends the bytes; terminal mode takes each from the ring.
  void Receive(int port, const std::string& bytes) {
    // The text is passed as a C string, so a zero byte in it would end it early. The 200 service
    // rounds are a fixed allowance for moving the bytes into the ring. Then one ProcessReceive()
    // per byte takes them out: "ab" needs two calls.
    devices[port]->Feed(bytes.c_str());
    for (int round = 0; round < 200; ++round) ServicePort(system(), port);
    for (size_t i = 0; i < bytes.size(); ++i) ProcessReceive(system(), port);
  }
  // Null until ConnectLines() has run, so Receive() must not be called before it.
  MemoryDevice* devices[2] = {};
};

// --- Download files and the capture --------------------------------------------

TEST_F(FileCommandsTest, FildnstCreatesOrAppendsOverTheEndOfFileMark) {
  // The program opens the file, writes TXT, which holds "hi", with CR LF, and closes the file.
  // Appending to "old" gives "oldhi" and the line end. A trailing 1Ah is overwritten, because text
  // behind that mark would count as past the end of the file. In the file D case FILWRTWM still
  // writes to file A, which is not open, so "old" stays.
  struct Case {
    const char* name;
    const char* line;
    const char* before;  // nullptr: no file
    const char* after;
  } cases[] = {
      {"new file", "FILDNST \"LOG.TXT\"", nullptr, "hi\r\n"},
      {"emptied", "FILDNST \"LOG.TXT\"", "old", "hi\r\n"},
      {"appended", "FILDNST \"LOG.TXT,A\"", "old", "oldhi\r\n"},
      {"over the 1Ah", "FILDNST \"LOG.TXT,A\"", "old\x1a", "oldhi\r\n"},
      {"append creates", "FILDNST \"LOG.TXT,A\"", nullptr, "hi\r\n"},
      {"any other option", "FILDNST \"LOG.TXT,X\"", "old", "hi\r\n"},
      {"found in any case", "FILDNST \"log.txt,A\"", "old", "oldhi\r\n"},
      {"file D by letter", "FILDNSTB \"D,LOG.TXT,A\"", "old", "old"},
      {"name from a memory", "FILDNST \"$PAT,A\"", "old", "oldhi\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed for each case, or the cases that expect no file would find the one written before.
    std::filesystem::remove(sys.host.directory.File("LOG.TXT"));
    if (c.before) WriteFile("LOG.TXT", c.before);
    StartLines({c.line, "FILWRTWM \"TXT\"", "FILDNEND"});
    SetText(kTxt, "hi");
    // Used by the "$PAT,A" case alone. The lower-case name has to find the existing LOG.TXT.
    SetText(kPat, "log.txt");
    RunToEnd();
    // The text is read back under the upper-case name. Had "log.txt" made a second file, LOG.TXT
    // would still hold just "old".
    EXPECT_EQ(FileText("LOG.TXT"), c.after);
  }
}

TEST_F(FileCommandsTest, FilwrtwmWritesTheTextWithOrWithoutLineEnd) {
  // The semicolon leaves out the line end: the first write gives "ab", the second "ab" with CR LF.
  // The third goes to file A, which was never opened, and adds nothing.
  StartLines({"FILDNSTB \"C,OUT.TXT\"", "FILWRTWMB \"C,TXT;\"", "FILWRTWMB \"C,TXT\"", "FILWRTWM \"TXT\"",
              "FILDNENDB \"C\""});
  SetText(kTxt, "ab");
  RunToEnd();
  EXPECT_EQ(FileText("OUT.TXT"), "abab\r\n") << "file A was not open: nothing";
  EXPECT_FALSE(sys->log.capture_open) << "file C captures nothing";
}

TEST_F(FileCommandsTest, AFullStringOf256BytesIsWrittenWhole) {
  // A string of 256 characters fills its memory and leaves no room for a zero byte, so the writer
  // has to stop at the size. With the semicolon the file must be exactly those 256 bytes.
  StartLines({"FILDNST \"OUT.TXT\"", "FILWRTWM \"TXT;\"", "FILDNEND"});
  SetText(kTxt, std::string(256, 'z'));
  RunToEnd();
  EXPECT_EQ(FileText("OUT.TXT"), std::string(256, 'z'));
}

TEST_F(FileCommandsTest, CaptureOfEachPortPausesAndResumes) {
  ConnectLines();
  StartLines({"FILDNST \"COM1.TXT\"", "FILDNSTB \"B,COM2.TXT\"", "FILDNOFF", "FILDNON", "FILDNEND", "FILDNENDB \"B\""});
  // Runs both opening lines and stops at FILDNOFF, so the captures of COM1 and COM2 are active
  // together from here.
  StepTo(kFirstLine + 2);
  EXPECT_TRUE(sys->log.capture_open);
  Receive(0, "ab");
  Receive(1, "12");
  StepLine();  // FILDNOFF
  // Arrives while capturing is paused and must be missing from COM1.TXT, which later continues
  // with "cd" directly after "ab".
  Receive(0, "lost");
  StepLine();  // FILDNON
  Receive(0, "cd");
  Receive(1, "34");
  StepLine();  // FILDNEND
  EXPECT_TRUE(sys->log.capture_open) << "COM2 still captures";
  // File A is closed by now although the shared capture flag is still set for file B, so these
  // bytes must reach neither file.
  Receive(0, "after");
  StepLine();
  EXPECT_FALSE(sys->log.capture_open);
  EXPECT_EQ(FileText("COM1.TXT"), "abcd");
  EXPECT_EQ(FileText("COM2.TXT"), "1234");
}

TEST_F(FileCommandsTest, StoppingTheProgramEndsItsFilesAndCapture) {
  // The files are left open and the capture paused, so the END has to close both slots and clear
  // the pause flag as well. Run() is used here because the END itself must be carried out.
  StartLines({"FILDNST \"COM1.TXT\"", "FILUPST \"COM1.TXT\"", "FILDNOFF", "END \"0\""});
  Run();
  EXPECT_FALSE(sys->slots.IsOpen(slot::kDownloadA));
  EXPECT_FALSE(sys->slots.IsOpen(slot::kUploadA));
  EXPECT_FALSE(sys->log.capture_open || sys->log.capture_com1 || sys->log.capture_paused);
}

TEST_F(FileCommandsTest, AFullDiskClosesTheFileAndEndsItsCapture) {
  // On Linux /dev/full can be opened, but writes to it fail for lack of space. That gives a full
  // disk without filling one.
  StartLines({"FILDNST \"/dev/full\"", "FILWRTWM \"TXT\"", "FILWRTWM \"TXT\"", "END \"1\""});
  SetText(kTxt, "data");
  StepTo(kFirstLine + 1);
  // An assertion, because the checks below would also hold for a file that had never been opened.
  ASSERT_TRUE(sys->slots.IsOpen(slot::kDownloadA));
  // The first write fails and closes the slot. The second then meets a closed file, and the
  // program still reaches its END "1", the fourth line, at kFirstLine + 3.
  StepLine();
  EXPECT_FALSE(sys->slots.IsOpen(slot::kDownloadA));
  EXPECT_FALSE(sys->log.capture_open || sys->log.capture_com1);
  RunToEnd();
  EXPECT_EQ(pc(), kFirstLine + 3) << "the program goes on";
}

// Each case tries to open a target that must be refused and then writes TXT. Neither line may stop
// the program, so the counter has to stand on the END, two lines on.
TEST_F(FileCommandsTest, FilesThatCannotBeWrittenLeaveTheSlotClosedAndLoseNothing) {
  WriteFile("KEEP.TXT", "precious");
  MakeReadOnly("KEEP.TXT");
  std::filesystem::create_directory(sys.host.directory.File("SUBDIR"));
  struct Case {
    const char* name;
    const char* line;
  } cases[] = {
      {"read-only, new", "FILDNST \"KEEP.TXT\""},
      {"read-only, append", "FILDNST \"KEEP.TXT,A\""},
      {"directory", "FILDNST \"SUBDIR\""},
      {"directory, append", "FILDNST \"SUBDIR,A\""},
      {"wildcard", "FILDNST \"*.TXT\""},
      {"missing directory", "FILDNST \"NOWHERE/LOG.TXT\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunLines({c.line, "FILWRTWM \"TXT\""});
    EXPECT_EQ(pc(), kFirstLine + 2) << "no command error";
    EXPECT_FALSE(sys->slots.IsOpen(slot::kDownloadA));
    EXPECT_FALSE(sys->log.capture_open);
  }
  // Checked after all the cases, so neither the new nor the append form may have emptied or
  // extended the file.
  EXPECT_EQ(FileText("KEEP.TXT"), "precious");
  // An asterisk is a legal character in a file name on this host, so a wildcard passed on
  // unchecked would create a file of that very name.
  EXPECT_FALSE(FileExists("*.TXT"));
  EXPECT_TRUE(std::filesystem::is_directory(sys.host.directory.File("SUBDIR")));
}

TEST_F(FileCommandsTest, FildnstWithDMakesADirectoryAndTouchesNoFile) {
  // The second line names the directory that the first has just made, so it meets one that already
  // exists.
  RunLines({"FILDNST \"NEWDIR,D\"", "FILDNSTB \"B,NEWDIR,D\""});
  EXPECT_TRUE(std::filesystem::is_directory(sys.host.directory.File("NEWDIR")));
  EXPECT_FALSE(sys->slots.IsOpen(slot::kDownloadA));
  EXPECT_FALSE(sys->log.capture_open);
}

TEST_F(FileCommandsTest, BinwrtwmWritesZeroBytesAndAtMost256) {
  // The first write takes its count from NUM, the second from the literal #3. The file must
  // therefore hold 256 and 3 bytes, 259 in all.
  StartLines({"FILDNST \"BIN.DAT\"", "BINWRTWM \"A,TXT,NUM\"", "BINWRTWM \"A,TXT,#3\"", "FILDNEND"});
  SetText(kTxt, std::string("a\0b", 3));
  // Puts the zero byte in place directly, whatever SetText() does with one inside its text.
  script().memories.strings[kTxt][1] = 0;
  Number(0) = 300;
  RunToEnd();
  // The count used is written back to the memory: 300 asked for, 256 written.
  EXPECT_EQ(Number(0), 256);
  // The memory's tail behind "a", 0 and "b" is zero, and those bytes are written too, since a
  // binary write does not end at the first zero.
  std::string expected(256, '\0');
  expected[0] = 'a';
  expected[2] = 'b';
  EXPECT_EQ(FileText("BIN.DAT"), expected + std::string("a\0b", 3));
}

// --- Upload files ---------------------------------------------------------------

TEST_F(FileCommandsTest, FilrdwmReadsLineByLineToTheEnd) {
  // The lines are the memory's contents after successive reads. An empty line comes back as "\r",
  // which tells it from the "" of the end of the file. LF is dropped and CR ends a line, so
  // "A\nB\rC\r" reads as "AB" and "C". A line of 300 characters is split into 256 and 44.
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF lines", "AB\r\n\r\nCD", {"AB", "\r", "CD", "", ""}},
      {"LF skipped, CR ends", "A\nB\rC\r", {"AB", "C", ""}},
      {"1Ah ends the file", "one\r\ntwo\x1athree\r\n", {"one", "two", "", ""}},
      {"empty file", "", {"", ""}},
      {"long line cut", std::string(300, 'x') + "\r\n", {std::string(256, 'x'), std::string(44, 'x'), ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("IN.TXT", c.content);
    // The program loops over one FILRDWM, so a case can read as often as its list is long,
    // including reads past the end.
    StartLines({"FILUPST \"IN.TXT\"", "LABEL \"NEXT\"", "FILRDWM \"TXT\"", "GOTO \"NEXT\""});
    StepTo(kFirstLine + 2);
    for (const std::string& expected : c.lines) {
      StepLine();
      EXPECT_EQ(Text(kTxt), expected);
      // Goes through the GOTO and the label back to the FILRDWM, ready for the next read.
      StepTo(kFirstLine + 2);
    }
  }
}

TEST_F(FileCommandsTest, ALineOf256CharactersIsAStringWithoutAZeroByte) {
  WriteFile("IN.TXT", std::string(256, 'y') + "\r\n");
  // Reads the full line and writes it out again. A writer that searched for a zero byte instead of
  // stopping at 256 would add bytes from behind the memory.
  StartLines({"FILUPST \"IN.TXT\"", "FILRDWM \"TXT\"", "FILDNST \"OUT.TXT\"", "FILWRTWM \"TXT\"", "FILDNEND"});
  SetText(kTxt, "");
  RunToEnd();
  EXPECT_EQ(script().memories.strings[kTxt][255], 'y');
  EXPECT_EQ(FileText("OUT.TXT"), std::string(256, 'y') + "\r\n") << "read as 256 bytes";
}

TEST_F(FileCommandsTest, UploadFilesBAndCAreTheirOwn) {
  WriteFile("A.TXT", "a1\r\n");
  WriteFile("B.TXT", "b1\r\n");
  WriteFile("C.TXT", "c1\r\n");
  // The files are read in the reverse order of their opening, so a position or slot shared between
  // them would show. RST first receives "b1" and must be emptied by the read after FILUPENDB.
  StartLines({"FILUPST \"A.TXT\"", "FILUPSTB \"B.TXT\"", "FILUPSTC \"C.TXT\"", "FILRDWMC \"TXT\"", "FILRDWMB \"RST\"",
              "FILRDWM \"PAT\"", "FILUPENDB", "FILRDWMB \"RST\""});
  RunToEnd();
  EXPECT_EQ(Text(kTxt), "c1");
  EXPECT_EQ(Text(kPat), "a1");
  EXPECT_EQ(Text(kRst), "") << "closed file B reads as empty";
}

TEST_F(FileCommandsTest, MissingDirectoryAndWildcardUploadsStayClosed) {
  std::filesystem::create_directory(sys.host.directory.File("SUBDIR"));
  WriteFile("REAL.TXT", "x\r\n");
  for (const char* name : {"MISSING.TXT", "SUBDIR", "REAL.*"}) {
    SCOPED_TRACE(name);
    // REAL.TXT does hold an "x", so a wildcard that was expanded would make FILSC find it. "\NOT"
    // shows that no file was opened, and the old text of TXT has to give way to an empty one.
    StartLines({std::string("FILUPST \"") + name + "\"", "FILRDWM \"TXT\"", "FILSC \"RST,x\""});
    SetText(kTxt, "old");
    RunToEnd();
    EXPECT_FALSE(sys->slots.IsOpen(slot::kUploadA));
    EXPECT_EQ(Text(kTxt), "");
    EXPECT_EQ(Text(kRst), "\\NOT");
  }
}

TEST_F(FileCommandsTest, FilscFindsTheNextLineThatHoldsTheText) {
  WriteFile("LOG.TXT", "ok 1\r\n\r\nERROR 2\r\nok 3\r\nERROR 4 x\r\nlast ERROR");
  // The search starts where the file stands and leaves it behind the line found. After "ERROR 2"
  // the plain read gets "ok 3", and the search for PAT's text then finds "ERROR 4 x". The last
  // line counts although it has no line end.
  StartLines({"FILUPST \"LOG.TXT\"", "FILSC \"TXT,ERROR\"", "FILRDWM \"RST\"", "FILSC \"TXT,$PAT\"",
              "FILSC \"TXT,ERROR\"", "FILSC \"TXT,ERROR\"", "FILSC \"TXT,\"", "FILUPEND", "FILSC \"TXT,ok\""});
  SetText(kPat, "4 x");
  struct Check {
    unsigned line;
    unsigned memory;
    const char* text;
  } checks[] = {{1, kTxt, "ERROR 2"}, {2, kRst, "ok 3"},    {3, kTxt, "ERROR 4 x"}, {4, kTxt, "last ERROR"},
                {5, kTxt, "\\NOT"},   {6, kTxt, "\\NOT"}, {8, kTxt, "\\NOT"}};
  for (const Check& check : checks) {
    SCOPED_TRACE(check.line);
    StepTo(kFirstLine + check.line);
    // Set anew for each check, so the text compared was written by the line under test and not by
    // an earlier one.
    SetText(kTxt, "unchanged");
    StepLine();
    EXPECT_EQ(Text(check.memory), check.text);
  }
}

// A termination signal ends a search through a long file at its next line.
TEST_F(FileCommandsTest, FilscStopsAtTheNextLineOnceTerminationIsAsked) {
  WriteFile("LOG.TXT", "ok 1\r\nok 2\r\nERROR 3\r\n");
  StartLines({"FILUPST \"LOG.TXT\"", "FILSC \"TXT,ERROR\""});
  StepTo(kFirstLine + 1);
  SetText(kTxt, "unchanged");
  // Asked for before the search starts. The match is on the third line, so an unbroken search
  // would store "ERROR 3", and one that ran out would store "\NOT"; the memory must show neither.
  RequestTermination();
  StepLine();
  // The request takes no system argument and so outlives this fixture. Left set, it would reach
  // the tests that follow.
  ClearTerminationRequest();
  EXPECT_EQ(Text(kTxt), "unchanged");
}

TEST_F(FileCommandsTest, MovfpRewindsAndSkipsLines) {
  WriteFile("IN.TXT", "one\r\ntwo\r\nthree\r\nfour\r\n");
  // After "one" is read, #0 goes back to the start and #2 skips "one" and "two", so the next read
  // gives "three". Without the rewind, skipping two from there would end at "four". The last line
  // rewinds file B, which is not open, and must not stop the program.
  StartLines({"FILUPST \"IN.TXT\"", "FILRDWM \"TXT\"", "MOVFP \"#0\"", "MOVFP \"#2\"", "FILRDWM \"TXT\"",
              "MOVFP \"#9\"", "FILRDWM \"RST\"", "MOVFPB \"#0\""});
  SetText(kRst, "x");
  StepTo(kFirstLine + 4);
  EXPECT_EQ(Text(kTxt), "one");
  StepTo(kFirstLine + 5);
  EXPECT_EQ(Text(kTxt), "three");
  RunToEnd();
  EXPECT_EQ(Text(kRst), "") << "skipping past the end stops there";
}

TEST_F(FileCommandsTest, BinrdwmReadsBytesAsTheyAreAndClosesAtTheEnd) {
  WriteFile("BIN.DAT", std::string("\x01\0\x02rest", 7));
  // The first read takes three bytes. The second asks for 300, gets the four that remain and
  // stores 4 in NUM. The third finds none, stores 0 and closes the file.
  StartLines({"FILUPST \"BIN.DAT\"", "BINRDWM \"A,TXT,#3\"", "BINRDWM \"A,RST,NUM\"", "BINRDWM \"A,RST,NUM\""});
  SetText(kTxt, "ABCDEF");
  Number(0) = 300;
  StepTo(kFirstLine + 2);
  // Compared as raw bytes because the second one is zero. "DEF" must survive, as a binary read
  // adds no terminator. The literal is split since D, E and F would otherwise be taken as digits
  // of the hex escape.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(script().memories.strings[kTxt]), 6),
            std::string("\x01\0\x02" "DEF", 6));
  StepLine();
  EXPECT_EQ(Number(0), 4);
  EXPECT_EQ(Text(kRst), "rest");
  StepLine();
  EXPECT_EQ(Number(0), 0);
  EXPECT_FALSE(sys->slots.IsOpen(slot::kUploadA));
}

// --- File management --------------------------------------------------------------

TEST_F(FileCommandsTest, CopyRenameAndDeleteFailQuietlyAndLoseNothing) {
  // Each case names the files before and after one command. "" in the second list stands for a
  // missing file, so an empty file cannot be expected here.
  struct Case {
    const char* name;
    const char* line;
    std::vector<std::pair<std::string, std::string>> before;
    std::vector<std::pair<std::string, std::string>> after;  // "" content: must not exist
  } cases[] = {
      {"copy", "FILCOPY \"SRC.TXT DST.TXT\"", {{"SRC.TXT", "data"}}, {{"SRC.TXT", "data"}, {"DST.TXT", "data"}}},
      {"copy over a file", "FILCOPY \"SRC.TXT DST.TXT\"", {{"SRC.TXT", "new"}, {"DST.TXT", "old"}},
       {{"DST.TXT", "new"}}},
      {"copy of a missing file", "FILCOPY \"NONE.TXT DST.TXT\"", {{"DST.TXT", "old"}}, {{"DST.TXT", "old"}}},
      {"copy onto itself", "FILCOPY \"SRC.TXT SRC.TXT\"", {{"SRC.TXT", "data"}}, {{"SRC.TXT", "data"}}},
      {"copy onto itself in other case", "FILCOPY \"SRC.TXT src.txt\"", {{"SRC.TXT", "data"}},
       {{"SRC.TXT", "data"}}},
      {"copy of a wildcard", "FILCOPY \"*.TXT DST.TXT\"", {{"SRC.TXT", "data"}}, {{"DST.TXT", ""}}},
      {"rename", "FILREN \"OLD.TXT NEW.TXT\"", {{"OLD.TXT", "data"}}, {{"NEW.TXT", "data"}, {"OLD.TXT", ""}}},
      {"rename onto a file", "FILREN \"OLD.TXT NEW.TXT\"", {{"OLD.TXT", "a"}, {"NEW.TXT", "b"}},
       {{"OLD.TXT", "a"}, {"NEW.TXT", "b"}}},
      {"rename of a missing file", "FILREN \"NONE.TXT NEW.TXT\"", {}, {{"NEW.TXT", ""}}},
      {"delete", "FILDEL \"OLD.TXT\"", {{"OLD.TXT", "a"}}, {{"OLD.TXT", ""}}},
      {"delete of a missing file", "FILDEL \"NONE.TXT\"", {{"OLD.TXT", "a"}}, {{"OLD.TXT", "a"}}},
      {"delete of a wildcard", "FILDEL \"*.TXT\"", {{"OLD.TXT", "a"}}, {{"OLD.TXT", "a"}}},
      {"delete from a memory", "FILDEL \"$PAT\"", {{"DOOMED.TXT", "a"}}, {{"DOOMED.TXT", ""}}},
      {"delete of a read-only file", "FILDEL \"RO.TXT\"", {{"RO.TXT", "kept"}}, {{"RO.TXT", "kept"}}},
      {"copy onto a read-only file", "FILCOPY \"SRC.TXT RO.TXT\"", {{"SRC.TXT", "new"}, {"RO.TXT", "kept"}},
       {{"RO.TXT", "kept"}}},
      {"delete of a directory", "FILDEL \"SUBDIR\"", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The directory is emptied for each case. This also removes a read-only RO.TXT, which could
    // not simply be written again.
    for (const auto& entry : std::filesystem::directory_iterator(sys.host.directory.path()))
      std::filesystem::remove_all(entry.path());
    for (const auto& [name, content] : c.before) WriteFile(name, content);
    // Done after the contents are written. On this platform deleting a file depends on the
    // directory's permission and not on the file's, so a kept RO.TXT means that the command looks
    // at the attribute itself.
    if (FileExists("RO.TXT")) MakeReadOnly("RO.TXT");
    std::filesystem::create_directory(sys.host.directory.File("SUBDIR"));
    StartLines({c.line});
    SetText(kPat, "DOOMED.TXT");
    RunToEnd();
    // Failed commands count as done too: the program goes on to its END without an error.
    EXPECT_EQ(pc(), kFirstLine + 1);
    EXPECT_TRUE(std::filesystem::is_directory(sys.host.directory.File("SUBDIR")));
    for (const auto& [name, content] : c.after) {
      if (content.empty()) {
        EXPECT_FALSE(FileExists(name)) << name;
      } else {
        EXPECT_EQ(FileText(name), content) << name;
      }
    }
  }
}

TEST_F(FileCommandsTest, CopyOfALargeFileGoesBlockByBlock) {
  std::string content;
  // The values step by 7 and so run through all 256 bytes, 0 and 1Ah among them, which a text copy
  // could stop at. The length of 3000 is no multiple of 256 or 512, so such a block would be only
  // partly filled at the end.
  for (int i = 0; i < 3000; ++i) content += static_cast<char>(i * 7);
  WriteFile("BIG.DAT", content);
  RunLines({"FILCOPY \"BIG.DAT COPY.DAT\""});
  EXPECT_EQ(FileText("COPY.DAT"), content);
  EXPECT_FALSE(sys->slots.IsOpen(slot::kCopySource) || sys->slots.IsOpen(slot::kCopyTarget));
}

TEST_F(FileCommandsTest, ARenameFromAMemoryWithoutABlankDoesNothing) {
  WriteFile("OLD.TXT", "a");
  // A literal "OLD.TXT" without a second name is refused by the check. Here the text is known only
  // at run time, and both commands then pass without effect.
  StartLines({"FILREN \"$PAT\"", "FILCOPY \"$PAT\""});
  SetText(kPat, "OLD.TXT");
  RunToEnd();
  EXPECT_EQ(pc(), kFirstLine + 2);
  EXPECT_EQ(FileText("OLD.TXT"), "a");
}

TEST_F(FileCommandsTest, FindFirstAndNextListEntriesInTheirColumns) {
  WriteFile("A.TXT", std::string(512, 'a'));
  WriteFile("B.TXT", "");
  WriteFile("C.DAT", "c");
  // Matches *.TXT but is longer than eight characters before the dot. The expected lists leave it
  // out.
  WriteFile("A_VERY_LONG_NAME.TXT", "x");
  std::filesystem::create_directory(sys.host.directory.File("D.TXT"));
  // 5 July 2019, 9:30, for the date column.
  struct tm when = {};
  // Years count from 1900 and months from 0, so 119 and 6 mean July 2019. The -1 further down lets
  // mktime decide about summer time.
  when.tm_year = 119;
  when.tm_mon = 6;
  when.tm_mday = 5;
  when.tm_hour = 9;
  when.tm_min = 30;
  when.tm_isdst = -1;
  std::filesystem::file_time_type stamp = std::filesystem::file_time_type::clock::now() +
      (std::chrono::system_clock::from_time_t(std::mktime(&when)) - std::chrono::system_clock::now());
  for (const char* name : {"A.TXT", "B.TXT", "D.TXT"})
    std::filesystem::last_write_time(sys.host.directory.File(name), stamp);

  // Without the D option the directory D.TXT is passed over, and "E" marks the end, also when
  // asked again. With D it follows as a <DIR> entry. A first search that finds nothing leaves
  // nothing for the FINDNF after it.
  StartLines({"FINDFF \"*.TXT,TXT\"", "FINDNF \"TXT\"", "FINDNF \"TXT\"", "FINDNF \"TXT\"", "FINDFF \"*.TXT,TXT,D\"",
              "FINDNF \"TXT\"", "FINDNF \"TXT\"", "FINDFF \"?.DAT,TXT\"", "FINDFF \"*.XYZ,TXT\"", "FINDNF \"TXT\""});
  const char* expected[] = {
      "A.TXT        512       19-07-05 09:30",
      "B.TXT        0         19-07-05 09:30",
      "E",
      "E",
      "A.TXT        512       19-07-05 09:30",
      "B.TXT        0         19-07-05 09:30",
      "D.TXT        <DIR>     19-07-05 09:30",
      nullptr,  // C.DAT: its own date
      "E",
      "E",
  };
  // Runs the declarations, so that one StepLine() per expected text stays in step with the
  // program.
  StepTo(kFirstLine);
  for (const char* text : expected) {
    StepLine();
    SCOPED_TRACE(pc());
    if (text) {
      EXPECT_EQ(Text(kTxt), text);
    }
  }
  // The C.DAT entry's columns, whatever its date.
  RunLines({"FINDFF \"C.DAT,TXT\""});
  // The name takes 13 columns and the size 10, which makes 23. The date and time add 14, for a
  // length of 37.
  EXPECT_EQ(Text(kTxt).substr(0, 23), "C.DAT        1         ");
  EXPECT_EQ(Text(kTxt).size(), 37u);
}

TEST_F(FileCommandsTest, DskfreeGivesTheFreeBytesAsDigits) {
  RunLines({"DSKFREE \"TXT\"", "DSKFREE \"RST,C\""});
  std::string free = Text(kTxt);
  ASSERT_FALSE(free.empty());
  // The number has neither padding nor a leading zero. The host must have some space left, or the
  // digit would rightly be 0.
  EXPECT_NE(free[0], '0');
  EXPECT_EQ(free.find_first_not_of("0123456789"), std::string::npos) << free;
  EXPECT_FALSE(Text(kRst).empty());
}

// --- Filters ------------------------------------------------------------------------

struct FilterCase {
  // Becomes part of the test's name, so it has to be unique and made of letters, digits or
  // underscores.
  const char* name;
  const char* line;
  std::string before;
  std::string after;
  // What RST holds before and after. It is compared in every case, so a filter that names no RST
  // must leave it empty.
  std::string rest_before = "";
  std::string rest_after = "";
};

// googletest finds this by the argument's namespace and prints the name instead of the whole
// structure.
void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.name; }

class Filters : public FileCommandsTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(Filters, RewriteTheString) {
  const FilterCase& c = GetParam();
  StartLines({c.line});
  SetText(kTxt, c.before);
  SetText(kRst, c.rest_before);
  // Lets a case name PAT where it needs the character "<" from a memory.
  SetText(kPat, "<");
  RunToEnd();
  EXPECT_EQ(pc(), kFirstLine + 1) << messages;
  EXPECT_EQ(Text(kTxt), c.after);
  EXPECT_EQ(Text(kRst), c.rest_after);
}

// FILTD "#4,#2" has its last position before its first and takes one character, "D"; the other six
// are appended to RST. FILTG counts its groups from the end: "ABCDEFG" by threes is A, BCD, EFG,
// and turned round EFGBCDA. FILTF with B repeats the insert between groups but not at the end,
// while A inserts once, at the end if the position lies beyond it. FILTE looks at the first
// character of each argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, Filters,
    ::testing::Values(
        FilterCase{"FiltaDropsControlBytes", "FILTA \"TXT\"", "A\r\nB\t", "AB"},
        FilterCase{"FiltbKeepsDigits", "FILTB \"TXT\"", "Tel: 03-1234", "031234"},
        FilterCase{"FiltcStartThroughEnd", "FILTC \"TXT,'<','>'\"", "ab<cd>ef", "<cd>"},
        FilterCase{"FiltcEndMissingKeepsTheRest", "FILTC \"TXT,'<','x'\"", "ab<cd>ef", "<cd>ef"},
        FilterCase{"FiltcStartMissingFromTheStart", "FILTC \"TXT,'[','d'\"", "ab<cd>ef", "ab<cd>"},
        FilterCase{"FiltcStartFromAMemory", "FILTC \"TXT,PAT,''\"", "ab<cd>ef", "<cd>ef"},
        FilterCase{"FiltdMiddleRestAppended", "FILTD \"TXT,#3,#5,RST\"", "ABCDEFG", "CDE", "", "ABFG"},
        FilterCase{"FiltdRestDropped", "FILTD \"TXT,#3,#5\"", "ABCDEFG", "CDE"},
        FilterCase{"FiltdLastBeforeFirst", "FILTD \"TXT,#4,#2,RST\"", "ABCDEFG", "D", "x", "xABCEFG"},
        FilterCase{"FiltdAppendCutAt256", "FILTD \"TXT,#2,#2,RST\"", "ABC", "B", std::string(255, 'r'),
                   std::string(255, 'r') + "A"},
        FilterCase{"FilteRemoves", "FILTE \"TXT,'-',''\"", "03-1234-5", "0312345"},
        FilterCase{"FilteReplaces", "FILTE \"TXT,'-','/'\"", "03-1234-5", "03/1234/5"},
        FilterCase{"FilteFirstCharacterOnly", "FILTE \"TXT,'-x','/y'\"", "a-x", "a/x"},
        FilterCase{"FilteEmptyFirstChangesNothing", "FILTE \"TXT,'','/'\"", "a-b", "a-b"},
        FilterCase{"FiltfRepeated", "FILTF \"TXT,#2,'-',B\"", "ABCDEF", "AB-CD-EF"},
        FilterCase{"FiltfOnceAppended", "FILTF \"TXT,#9,'!',A\"", "ABC", "ABC!"},
        FilterCase{"FiltfOnceInside", "FILTF \"TXT,#1,'--',A\"", "ABC", "A--BC"},
        FilterCase{"FiltfEmptyInsert", "FILTF \"TXT,#1,'',A\"", "ABC", "ABC"},
        FilterCase{"FiltfZeroFillsTo256", "FILTF \"TXT,#0,'ab',B\"", "XYZ", [] {
                     // With position 0 the insert repeats without moving forward, so 128 times
                     // "ab" fill the 256 bytes and "XYZ" is pushed out.
                     std::string pairs;
                     for (int i = 0; i < 128; ++i) pairs += "ab";
                     return pairs;
                   }()},
        FilterCase{"FiltgThreeGroups", "FILTG \"TXT,#3\"", "ABCDEFG", "EFGBCDA"},
        FilterCase{"FiltgBytesReversed", "FILTG \"TXT,#2\"", "12345678", "78563412"},
        FilterCase{"FiltgShortFirstGroup", "FILTG \"TXT,#2\"", "A1B2C", "2C1BA"},
        FilterCase{"FiltgNotLonger", "FILTG \"TXT,#5\"", "ABCDE", "ABCDE"},
        FilterCase{"FiltgZero", "FILTG \"TXT,#0\"", "ABCDE", "ABCDE"}),
    [](const ::testing::TestParamInfo<FilterCase>& case_info) { return std::string(case_info.param.name); });

// --- Arguments and CLOSE ----------------------------------------------------------

TEST_F(FileCommandsTest, MalformedArgumentsAreRefusedByTheCheck) {
  // One character more than the longest name allowed, 57.
  std::string long_name(58, 'n');
  // Each line breaks one rule: a letter outside the command's files, a missing separator or part,
  // an undeclared memory, an unclosed quote, or a number or text over its limit. The keyword is
  // the one expected in the message.
  struct Case {
    std::string line;
    const char* keyword;
  } cases[] = {
      {"FILDNSTB \"E,OUT.TXT\"", "FILDNSTB"},
      {"FILDNSTB \"AOUT.TXT\"", "FILDNSTB"},
      {"FILDNST \"\"", "FILDNST"},
      {"FILDNST \"" + long_name + "\"", "FILDNST"},
      {"FILDNST \"$NONE\"", "FILDNST"},
      {"FILDNENDB \"AB\"", "FILDNENDB"},
      {"FILWRTWMB \"X,TXT\"", "FILWRTWMB"},
      {"FILUPST \"" + long_name + "\"", "FILUPST"},
      {"FILRDWM \"TX\"", "FILRDWM"},
      {"FILSC \"TXT\"", "FILSC"},
      {"MOVFP \"TXT\"", "MOVFP"},
      {"BINRDWM \"D,TXT,#1\"", "BINRDWM"},
      {"BINWRTWM \"A,TXT\"", "BINWRTWM"},
      {"FILREN \"OLD.TXT\"", "FILREN"},
      {"FILREN \" OLD.TXT NEW.TXT\"", "FILREN"},
      {"FILCOPY \"SRC.TXT\"", "FILCOPY"},
      {"FINDFF \",TXT\"", "FINDFF"},
      {"FINDFF \"" + std::string(128, 'p') + ",TXT\"", "FINDFF"},
      {"FINDNF \"TXT,A\"", "FINDNF"},
      {"FILTC \"TXT,'<'\"", "FILTC"},
      {"FILTC \"TXT,'<,'>'\"", "FILTC"},
      {"FILTF \"TXT,#256,'-',A\"", "FILTF"},
      {"FILTF \"TXT,#2,'123456789',A\"", "FILTF"},
      {"FILTF \"TXT,#2,'-',C\"", "FILTF"},
      {"FILTF \"TXT,#2,'-'\"", "FILTF"},
      {"FILTD \"TXT,#1\"", "FILTD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ExpectRefused(Declared({c.line}), c.keyword);
  }
}

TEST_F(FileCommandsTest, ANameFromAMemoryLongerThan57IsACommandErrorAtRunTime) {
  // The check accepts the line because it cannot know what PAT will hold. The length is tested
  // when the command runs.
  StartLines({"FILDNST \"$PAT\""});
  SetText(kPat, std::string(58, 'n'));
  Run();
  EXPECT_NE(messages.find("FILDNSTmistake is found in the command"), std::string::npos) << messages;
  // The name must be refused whole, not shortened to its first 57 characters and opened.
  EXPECT_FALSE(FileExists(std::string(57, 'n')));
}

TEST_F(FileCommandsTest, TheCheckOpensWritesAndDeletesNothing) {
  WriteFile("OLD.TXT", "a");
  // Loading is the whole test: the lines are checked but not run, so even FILDEL and CLOSE must
  // have no effect.
  Start(Declared({"FILDNST \"NEW.TXT\"", "FILDEL \"OLD.TXT\"", "FILREN \"OLD.TXT X.TXT\"", "FILDNST \"DIR,D\"",
                  "CLOSE"}));
  EXPECT_FALSE(FileExists("NEW.TXT") || FileExists("X.TXT") || FileExists("DIR"));
  EXPECT_EQ(FileText("OLD.TXT"), "a");
  EXPECT_FALSE(sys->exit_requested);
}

TEST_F(FileCommandsTest, CloseEndsTheWholeSystem) {
  StartLines({"CLOSE"});
  // CLOSE sets a flag and the counter still moves on to the next line.
  StepTo(kFirstLine + 1);
  EXPECT_TRUE(sys->exit_requested);
}

}  // namespace
}  // namespace peliotre::testing
