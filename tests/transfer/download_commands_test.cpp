// Starting a receive: menu L with its protocol menu and file prompt, BINDN,
// and the help screen's progress and ESC.
#include <cstring>
#include <string>
#include <vector>

#include "core/menu_commands.h"
#include "script/script_fixture.h"
#include "transfer/binary_download_fixture.h"

namespace peliotre::testing {
namespace {

// Rows of the screen taken at the first wait for a key.
struct ScreenPeek {
  System* system = nullptr;
  ScriptedKeyboard* keyboard = nullptr;
  std::string keys_after;  // typed once the rows are taken
  std::vector<std::string> rows;
  // The clock calls this on every advance while a command waits for a key, with the ScreenPeek
  // given to SetOnAdvance as context. Filled rows mark the peek as done, so the screen is taken
  // and the keys are typed once only.
  static void OnWait(void* context) {
    auto* peek = static_cast<ScreenPeek*>(context);
    if (!peek->rows.empty()) return;
    for (int row = 0; row < 24; ++row) {
      std::string text;
      for (int column = 0; column < 80; ++column) {
        uint8_t c = peek->system->screen.cells.Read(row, column).character;
        text += c ? static_cast<char>(c) : ' ';
      }
      // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the row becomes an
      // empty string.
      peek->rows.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    peek->keyboard->TypeText(peek->keys_after.c_str());
  }
};

class DownloadMenuTest : public ReceiveTest {
 protected:
  // Call this before the command under test, because the command does its waiting inside the call.
  // The clock keeps a pointer to the peek member, which lives as long as the fixture.
  void Peek(const std::string& keys_after) {
    peek.system = &system();
    peek.keyboard = &serial.sys.host.keyboard;
    peek.keys_after = keys_after;
    clock().SetOnAdvance(ScreenPeek::OnWait, &peek);
  }
  ScreenPeek peek;
};

// No file name is typed, yet the receive runs after entry 4: in YMODEM the sender supplies the
// name in its first block.
TEST_F(DownloadMenuTest, TheProtocolMenuListsFiveEntriesAndYmodemAsksNoName) {
  Peek("4");
  CommandBinaryDownload(system());
  // If no wait came, rows is empty, and the assertion ends the test before the indexing below.
  ASSERT_GE(peek.rows.size(), 7u);
  EXPECT_EQ(peek.rows[0], " Binary download");
  EXPECT_EQ(peek.rows[1], " XMODEM    128 byte-SUM = 1");
  EXPECT_EQ(peek.rows[5], " YMODEM-G 1024 byte-CRC = 5");
  EXPECT_TRUE(running());
  EXPECT_EQ(transfer().protocol, ProtocolChoice::kYmodem);
  EXPECT_EQ(Sent(), "C");
}

TEST_F(DownloadMenuTest, XmodemAsksForTheFileNameThenReceivesIntoIt) {
  serial.sys.host.keyboard.TypeText("\x0a\r");  // Down and Enter: entry 2
  serial.sys.host.keyboard.TypeText("RECV.BIN\r");
  CommandBinaryDownload(system());
  ASSERT_TRUE(running());
  EXPECT_EQ(Sent(), "C");
  // The block carries a CRC because entry 2 asked for one with C.
  Send(Block(1, Data(128, 'r'), BlockMode::kCrc128));
  Send(kEot);
  EXPECT_EQ(File("RECV.BIN"), Data(128, 'r'));
}

TEST_F(DownloadMenuTest, OtherKeysShowTheMenuAgainAndEscEndsIt) {
  // Neither x nor 9 is an entry. No key is left over at the end, so the menu read both and then
  // the ESC.
  serial.sys.host.keyboard.TypeText("x9\x1b");
  CommandBinaryDownload(system());
  EXPECT_FALSE(running());
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(serial.sys.host.keyboard.Remaining(), 0u);
}

TEST_F(DownloadMenuTest, EscAtTheFilePromptStartsNothing) {
  // The 1 passes the menu, so the ESC reaches the file prompt. No request byte may go out before a
  // name is given.
  serial.sys.host.keyboard.TypeText("1\x1b");
  CommandBinaryDownload(system());
  EXPECT_FALSE(running());
  EXPECT_EQ(Sent(), "");
}

TEST_F(DownloadMenuTest, TheHelpScreenShowsTheProgressAndEscCancels) {
  Start(ProtocolChoice::kXmodemCrc, "DATA.BIN");
  Send(Block(1, Data(128, 'a'), BlockMode::kCrc128));
  // Takes away the request and the answer to the block, so that the last Sent below holds the
  // cancel bytes alone.
  Sent();
  Peek("\x1b\r");
  CommandHelp(system());
  ASSERT_GE(peek.rows.size(), 14u);
  // The progress stands from column 45 on. substr throws if a trimmed row is shorter than that, so
  // a missing panel fails the test too.
  EXPECT_EQ(peek.rows[3].substr(45), "file name: DATA.BIN");
  EXPECT_EQ(peek.rows[4].substr(45), "blocks   : 1");
  EXPECT_EQ(peek.rows[5].substr(45), "error    : 0 | blocks No. error: 0");
  EXPECT_EQ(peek.rows[7].substr(45), "data   : 128");
  EXPECT_EQ(peek.rows[12].substr(45), " Binary download");
  EXPECT_EQ(peek.rows[13].substr(45), "[ESC] = work discontinuance");
  EXPECT_EQ(Sent(), kCan4);
  EXPECT_FALSE(running());
}

// --- BINDN ---

class BindnTest : public ScriptTest {
 protected:
  BindnTest() {
    com1 = &AttachMemoryDevice(system(), 0);
    InstallPorts(system());
    ProgramPorts(system());
  }
  // A failed ASSERT leaves only this helper, not the test that called it.
  void LoadRunning(const std::string& source) {
    ASSERT_EQ(Load(source, LoadMode::kQuietChecked), 0) << messages;
    ASSERT_TRUE(running());
  }
  // Reads everything since the device was attached and removes nothing, so a later call still
  // includes the earlier bytes.
  std::string Sent() { return std::string(reinterpret_cast<const char*>(com1->output), com1->output_count); }
  MemoryDevice* com1 = nullptr;
};

struct BindnCase {
  const char* name;
  const char* argument;
  ProtocolChoice protocol;
  // The receiver's first byte tells the sender which check to use: 15h (NAK) for the checksum, C
  // for the CRC, G for YMODEM-G.
  const char* request;
};

class BindnProtocol : public BindnTest, public ::testing::WithParamInterface<BindnCase> {};

TEST_P(BindnProtocol, StartsTheReceiveAndTheProgramGoesOn) {
  LoadRunning(Program({std::string("BINDN \"") + GetParam().argument + "\"", "END \"0\""}));
  Step();
  EXPECT_TRUE(system().transfer.receive_running);
  EXPECT_EQ(system().transfer.protocol, GetParam().protocol);
  EXPECT_EQ(Sent(), GetParam().request);
  EXPECT_EQ(pc(), 1);  // the program continues at once
}

// A missing digit and a digit outside the menu, such as 9, both fall back to the XMODEM checksum.
INSTANTIATE_TEST_SUITE_P(Arguments, BindnProtocol,
                         ::testing::Values(BindnCase{"NoDigit", "DATA.BIN", ProtocolChoice::kXmodemChecksum, "\x15"},
                                           BindnCase{"Crc", "DATA.BIN,2", ProtocolChoice::kXmodemCrc, "C"},
                                           BindnCase{"Ymodem", "DATA.BIN,4", ProtocolChoice::kYmodem, "C"},
                                           BindnCase{"YmodemG", "DATA.BIN,5", ProtocolChoice::kYmodemG, "G"},
                                           BindnCase{"OtherDigit", "DATA.BIN,9", ProtocolChoice::kXmodemChecksum,
                                                     "\x15"}),
                         [](const ::testing::TestParamInfo<BindnCase>& param) { return std::string(param.param.name); });

TEST_F(BindnTest, ANameFromAStringMemory) {
  LoadRunning(Program({"WMEM \"NAME\"", "BINDN \"$NAME,3\"", "END \"0\""}));
  // The memory is filled after the load and before any step. The first step runs WMEM, which
  // leaves the text in place, and the second runs BINDN with it.
  std::strcpy(reinterpret_cast<char*>(script().memories.strings[0]), "FROM.MEM");
  Step();
  Step();
  EXPECT_TRUE(system().transfer.receive_running);
  EXPECT_STREQ(system().transfer.file_name, "FROM.MEM");
  EXPECT_EQ(system().transfer.protocol, ProtocolChoice::kXmodem1k);
}

TEST_F(BindnTest, ASecondBindnWhileOneRunsStartsNothing) {
  LoadRunning(Program({"BINDN \"ONE.BIN,4\"", "BINDN \"TWO.BIN,1\"", "END \"0\""}));
  Step();
  Step();
  EXPECT_EQ(system().transfer.protocol, ProtocolChoice::kYmodem);
  EXPECT_EQ(Sent(), "C");
  EXPECT_EQ(pc(), 2);
}

// NAME is declared but never filled, so BINDN gets an empty name. Unlike a BINDN during a running
// transfer, this stops the program.
TEST_F(BindnTest, AnEmptyNameIsACommandError) {
  LoadRunning(Program({"WMEM \"NAME\"", "BINDN \"$NAME\"", "END \"0\""}));
  Step();
  Step();
  EXPECT_FALSE(running());
  EXPECT_FALSE(system().transfer.receive_running);
  EXPECT_NE(messages.find("BINDNmistake is found in the command"), std::string::npos) << messages;
}

}  // namespace
}  // namespace peliotre::testing
