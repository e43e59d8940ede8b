// Starting and stopping a send: menu M with its protocol menu and file
// prompt, BINUP and BINCAN, and the help screen's progress and ESC.
#include <string>
#include <vector>

#include "core/menu_commands.h"
#include "core/options.h"
#include "script/script_fixture.h"
#include "transfer/binary_upload_fixture.h"

namespace peliotre::testing {
namespace {

// Unwritten cells hold 0 and are read as spaces, then trailing spaces are cut, so a blank row
// comes back as an empty string.
std::vector<std::string> ScreenRows(System& system) {
  std::vector<std::string> rows;
  for (int row = 0; row < 24; ++row) {
    std::string text;
    for (int column = 0; column < 80; ++column) {
      uint8_t c = system.screen.cells.Read(row, column).character;
      text += c ? static_cast<char>(c) : ' ';
    }
    rows.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
  }
  return rows;
}

// Takes the screen at the first wait for a key, then types the keys.
struct ScreenPeek {
  System* system = nullptr;
  ScriptedKeyboard* keyboard = nullptr;
  std::string keys_after;
  std::vector<std::string> rows;
  static void OnWait(void* context) {
    auto* peek = static_cast<ScreenPeek*>(context);
    // Stands before the check for a finished peek, so the port is served at every wait and a
    // running send can go on while a screen waits for keys.
    ServicePort(*peek->system, 0);
    if (!peek->rows.empty()) return;
    peek->rows = ScreenRows(*peek->system);
    peek->keyboard->TypeText(peek->keys_after.c_str());
  }
};

class UploadMenuTest : public ::testing::Test {
 protected:
  // Must come before the command, which waits for its keys inside the call. The clock holds a
  // pointer to peek, a member of the same fixture.
  void Peek(const std::string& keys_after) {
    peek.system = &f.sys();
    peek.keyboard = &f.line.sys.host.keyboard;
    peek.keys_after = keys_after;
    f.clock().SetOnAdvance(ScreenPeek::OnWait, &peek);
  }
  void Type(const char* keys) { f.line.sys.host.keyboard.TypeText(keys); }
  UploadFixture f;
  ScreenPeek peek;
};

TEST_F(UploadMenuTest, TheProtocolMenuThenTheFilePromptStartTheSend) {
  f.dir().Write("UP.BIN", std::string(200, 'u'));
  Peek("2\x1aUP.BIN\r");  // Home clears the prompt's default
  CommandBinaryUpload(f.sys());
  ASSERT_GE(peek.rows.size(), 7u);
  EXPECT_EQ(peek.rows[0], " Binary upload");
  EXPECT_EQ(peek.rows[1], " XMODEM    128 byte-SUM = 1");
  EXPECT_EQ(peek.rows[5], " YMODEM-G 1024 byte-CRC = 5");
  ASSERT_TRUE(f.sys().transfer.send_running);
  EXPECT_EQ(f.sys().transfer.protocol, ProtocolChoice::kXmodemCrc);
  EXPECT_STREQ(f.sys().transfer.file_name, "UP.BIN");
  // The send starts only when the receiver asks. The C arrives after the command has returned, so
  // the menu alone does not move any data.
  f.Feed("C");
  f.Run();
  // 200 bytes need two blocks of 128, so the last one is filled up with 256 - 200 = 56 zero bytes.
  EXPECT_EQ(f.DataReceived(), std::string(200, 'u') + std::string(56, '\0'));
}

TEST_F(UploadMenuTest, EscInTheMenuOrAtThePromptStartsNothing) {
  // The first ESC meets the menu. The second string passes the menu with 3 and ends at the file
  // prompt.
  for (const char* keys : {"\x1b", "3\x1b"}) {
    Type(keys);
    CommandBinaryUpload(f.sys());
    EXPECT_FALSE(f.sys().transfer.send_running) << keys;
    EXPECT_EQ(f.SentCount(), 0u) << keys;
    // Both rounds share one keyboard, so a key left over here would be read by the next round.
    EXPECT_EQ(f.line.sys.host.keyboard.Remaining(), 0u) << keys;
  }
}

TEST_F(UploadMenuTest, WhileATransferRunsMenuMBeepsAndStartsNothing) {
  f.dir().Write("UP.BIN", std::string(300, 'u'));
  // Protocol 1 is the checksum one. The 2 typed next would select the CRC, so the protocol below
  // also shows that the running send was left alone.
  StartBinaryUpload(f.sys(), 1, "UP.BIN");
  Type("2");
  CommandBinaryUpload(f.sys());
  EXPECT_EQ(f.beeps(), 1);
  EXPECT_EQ(f.sys().transfer.protocol, ProtocolChoice::kXmodemChecksum);
  EXPECT_EQ(f.line.sys.host.keyboard.Remaining(), 1u);  // no menu read it
}

TEST_F(UploadMenuTest, TheHelpScreenShowsTheSendAndEscCancelsIt) {
  f.dir().Write("UP.BIN", std::string(300, 'u'));
  // The receiver's request is there before the send starts, so the help screen already finds one
  // block and 128 bytes to show.
  f.Before("C");
  StartBinaryUpload(f.sys(), 2, "UP.BIN");
  Peek("\x1b\r");
  CommandHelp(f.sys());
  ASSERT_GE(peek.rows.size(), 14u);
  EXPECT_EQ(peek.rows[3].substr(45), "file name: UP.BIN");
  EXPECT_EQ(peek.rows[4].substr(45), "blocks   : 1");
  EXPECT_EQ(peek.rows[5].substr(45), "error    : 0");
  EXPECT_EQ(peek.rows[7].substr(45), "data   : 128");
  // The total is rounded up: 300 bytes in blocks of 128 make 3.
  EXPECT_EQ(peek.rows[9].substr(45), "Number of blocks: 3");
  EXPECT_EQ(peek.rows[12].substr(45), " Binary upload");
  EXPECT_EQ(peek.rows[13].substr(45), "[ESC] = work discontinuance");
  // Moves the cancel bytes on to the line before they are read.
  ServicePort(f.sys(), 0);
  std::string sent = f.line.Sent(0);
  // Only the end is compared, because the first data block went out ahead of the four CAN.
  EXPECT_EQ(sent.substr(sent.size() - 4), std::string(4, kCan));
  EXPECT_FALSE(f.sys().transfer.send_running);
}

// --- BINUP and BINCAN ---

class BinupTest : public ScriptTest {
 protected:
  BinupTest() {
    com1 = &AttachMemoryDevice(system(), 0);
    InstallPorts(system());
    ProgramPorts(system());
    // Gives the BINUP lines a file to open. A test for a missing file has to name another one.
    sys.host.directory.Write("DATA.BIN", std::string(100, 'd'));
  }
  void LoadRunning(const std::string& source) {
    ASSERT_EQ(Load(source, LoadMode::kQuietChecked), 0) << messages;
    ASSERT_TRUE(running());
  }
  // Serves the port first, so that bytes still waiting in it reach the device. Nothing is removed
  // from the output, so each call returns all of it from the start.
  std::string Sent() {
    ServicePort(system(), 0);
    return std::string(reinterpret_cast<const char*>(com1->output), com1->output_count);
  }
  MemoryDevice* com1 = nullptr;
};

struct BinupCase {
  const char* name;
  const char* argument;
  ProtocolChoice protocol;
};

class BinupProtocol : public BinupTest, public ::testing::WithParamInterface<BinupCase> {};

// No receiver answers here, so the send stays at its start and is still running after the step,
// while the program already stands at END.
TEST_P(BinupProtocol, StartsTheSendAndTheProgramGoesOn) {
  LoadRunning(Program({std::string("BINUP \"") + GetParam().argument + "\"", "END \"0\""}));
  Step();
  EXPECT_TRUE(system().transfer.send_running);
  EXPECT_EQ(system().transfer.protocol, GetParam().protocol);
  EXPECT_STREQ(system().transfer.file_name, "DATA.BIN");
  EXPECT_EQ(pc(), 1);
}

// As with BINDN, no digit and a digit outside 1 to 5 both give the XMODEM checksum.
INSTANTIATE_TEST_SUITE_P(Arguments, BinupProtocol,
                         ::testing::Values(BinupCase{"NoDigit", "DATA.BIN", ProtocolChoice::kXmodemChecksum},
                                           BinupCase{"OneK", "DATA.BIN,3", ProtocolChoice::kXmodem1k},
                                           BinupCase{"YmodemG", "DATA.BIN,5", ProtocolChoice::kYmodemG},
                                           BinupCase{"OtherDigit", "DATA.BIN,0", ProtocolChoice::kXmodemChecksum}),
                         [](const ::testing::TestParamInfo<BinupCase>& param) { return std::string(param.param.name); });

TEST_F(BinupTest, NothingStartsWhileATransferRuns) {
  LoadRunning(Program({"BINUP \"DATA.BIN,4\"", "BINUP \"DATA.BIN,1\"", "END \"0\""}));
  Step();
  Step();
  EXPECT_EQ(system().transfer.protocol, ProtocolChoice::kYmodem);
  EXPECT_EQ(pc(), 2);
}

// A file that cannot be found is no command error: the program reads the outcome from the status
// word and continues.
TEST_F(BinupTest, AMissingFileSetsTheFailureBitAndTheProgramGoesOn) {
  LoadRunning(Program({"BINUP \"NONE.BIN\"", "END \"0\""}));
  Step();
  EXPECT_FALSE(system().transfer.send_running);
  EXPECT_NE(system().options.status_word.load() & status_bit::kSendFileFailed, 0);
  EXPECT_EQ(pc(), 1);
}

TEST_F(BinupTest, BincanCancelsTheRunningSendWithFourCan) {
  LoadRunning(Program({"BINUP \"DATA.BIN,2\"", "BINCAN", "END \"0\""}));
  Step();
  ASSERT_TRUE(system().transfer.send_running);
  Step();
  EXPECT_FALSE(system().transfer.send_running);
  // The whole output is compared, not just its end: without a request from the receiver no block
  // has gone out before the cancel.
  EXPECT_EQ(Sent(), std::string(4, kCan));
  // A cancelled send sets the same bit as a missing file, so the bit alone does not tell a program
  // which of them happened.
  EXPECT_NE(system().options.status_word.load() & status_bit::kSendFileFailed, 0);
}

// With nothing to cancel, no CAN may go out, since the other side would receive it as ordinary
// data.
TEST_F(BinupTest, BincanWithoutATransferDoesNothing) {
  LoadRunning(Program({"BINCAN", "END \"0\""}));
  Step();
  EXPECT_EQ(pc(), 1);
  EXPECT_EQ(Sent(), "");
}

}  // namespace
}  // namespace peliotre::testing
