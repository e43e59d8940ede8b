/*
 * Drives binary receives over COM1's in-memory line: a test starts a protocol, feeds the bytes a
 * sender would send, and checks the answers, the files on disk, the status bits and the notice on
 * the screen's bottom row. Send puts bytes on the line and runs main-loop turns, while Sent
 * returns the answers and clears them, so a bare Sent() drops earlier answers and the next check
 * sees just what follows. Time-outs are reached by moving the test clock with WaitSeconds. Turns
 * and WaitSeconds stop as soon as the receive is over, so a test can wait generously and then
 * check that it ended.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include "core/startup.h"
#include "transfer/binary_download_fixture.h"
#include "transfer/file_date.h"

namespace peliotre::testing {
namespace {

using std::chrono::microseconds;

// Block builds frames of 132, 133 and 1029 bytes for these three modes: three header bytes, 128 or
// 1024 data bytes, then one checksum byte or a two-byte CRC.
constexpr BlockMode kSum = BlockMode::kChecksum128;
constexpr BlockMode kCrc = BlockMode::kCrc128;
constexpr BlockMode k1k = BlockMode::kCrc1024;

// --- Opening and retries ---

TEST_F(ReceiveTest, FirstNakAfterATickPauseThenEverySevenSecondsUntilTheTenthRetryEnds) {
  // Read before Start because the opening pause passes inside that call: the first request is
  // already on the line when Start returns.
  uint64_t begin = clock().TotalMicros();
  Start(ProtocolChoice::kXmodemChecksum);
  uint64_t first = clock().TotalMicros() - begin;
  // A PC tick lasts about 54.9 ms, so nineteen whole ticks take 1.04 s and twenty take 1.10 s; a
  // pause that begins inside a tick falls between the two.
  EXPECT_GE(first, 1'050'000u);  // twenty PC ticks, the first one partly
  EXPECT_LE(first, 1'200'000u);
  EXPECT_EQ(Sent(), kNak);
  EXPECT_EQ(beeps(), 0);
  // Sent() has already consumed the opening request, so its time is entered by hand as the first
  // of the eleven.
  std::vector<uint64_t> naks{clock().TotalMicros()};
  // The limit keeps the loop finite if the receive fails to give up; ten retries and the last
  // silence need about 77 s.
  while (running() && clock().TotalMicros() - begin < 100'000'000) {
    WaitSeconds(0.1);
    std::string sent = Sent();
    if (sent == kNak) naks.push_back(clock().TotalMicros());
    if (sent == kCan4) break;
  }
  ASSERT_EQ(naks.size(), 11u);  // the opening request and ten retries
  for (size_t i = 1; i < naks.size(); ++i) {
    // The loop looks at the line in steps of 0.1 s, so a NAK's time can be noted up to that much
    // late; the upper bound of 7.1 s allows for it.
    EXPECT_GE(naks[i] - naks[i - 1], 6'000'000u) << i;
    EXPECT_LE(naks[i] - naks[i - 1], 7'100'000u) << i;
  }
  // Each retry beeps, but the opening request does not, as the check for 0 above shows.
  EXPECT_EQ(beeps(), 10);
  EXPECT_FALSE(running());
  EXPECT_TRUE(failed());
  EXPECT_EQ(status() & status_bit::kReceiveRunning, 0);
}

// A protocol and the bytes that must be on the line when Start returns; name becomes the last part
// of the test's name.
struct OpeningCase {
  const char* name;
  ProtocolChoice protocol;
  std::string request;
};

class OpeningRequest : public ReceiveTest, public ::testing::WithParamInterface<OpeningCase> {};

// The two CRC forms of XMODEM and YMODEM ask with the same "C", so the request does not tell the
// sender which block size to use; each block's first byte settles that.
TEST_P(OpeningRequest, AsksInTheWayOfItsProtocol) {
  Start(GetParam().protocol);
  EXPECT_EQ(Sent(), GetParam().request);
  EXPECT_TRUE(running());
  EXPECT_NE(status() & status_bit::kReceiveRunning, 0);
}

// GoogleTest needs suffixes that are unique and free of spaces and punctuation, hence names such
// as OneK.
INSTANTIATE_TEST_SUITE_P(Protocols, OpeningRequest,
                         ::testing::Values(OpeningCase{"Checksum", ProtocolChoice::kXmodemChecksum, kNak},
                                           OpeningCase{"Crc", ProtocolChoice::kXmodemCrc, "C"},
                                           OpeningCase{"OneK", ProtocolChoice::kXmodem1k, "C"},
                                           OpeningCase{"Ymodem", ProtocolChoice::kYmodem, "C"},
                                           OpeningCase{"YmodemG", ProtocolChoice::kYmodemG, "G"}),
                         [](const ::testing::TestParamInfo<OpeningCase>& param) { return std::string(param.param.name); });

// Blocks carry arbitrary byte values, so a seven-bit line or one that acts on XON and XOFF would
// damage them. The receive has to override the port's own settings and restore them when it ends.
TEST_F(ReceiveTest, TheLineRunsEightBitsWithoutFlowControlAndIsPutBackAtTheEnd) {
  LineSettings seven_even_xon = serial.system().serial.port[0].stored;
  seven_even_xon.settings = 0x08 | settings_bit::kParity | settings_bit::kEvenParity | settings_bit::kXFlow | 0x40;
  ApplySettings(system(), 0, seven_even_xon);
  Start(ProtocolChoice::kXmodemCrc);
  EXPECT_EQ(line().format.data_bits, 8);
  EXPECT_EQ(line().format.parity, 0);
  EXPECT_EQ(system().serial.port[0].channel.flow_mode.load(), FlowMode::kNone);
  // An EOT ends an XMODEM receive even with no block before it, which makes it the shortest way to
  // a normal end.
  Send(kEot);
  EXPECT_FALSE(running());
  EXPECT_EQ(line().format.data_bits, 7);
  EXPECT_EQ(system().serial.port[0].channel.flow_mode.load(), FlowMode::kXonXoff);
}

// --- XMODEM blocks ---

TEST_F(ReceiveTest, ChecksumBlocksAreWrittenAndTheEotEndsNormally) {
  // Set beforehand so that the check for no failure at the end proves that a good receive clears a
  // bit left by an earlier one.
  system().options.status_word.fetch_or(status_bit::kReceiveFileFailed);
  Start(ProtocolChoice::kXmodemChecksum);
  Sent();
  Send(Block(1, Data(128, 'a'), kSum));
  EXPECT_EQ(Sent(), kAck);
  Send(Block(2, "end", kSum));
  EXPECT_EQ(Sent(), kAck);
  Send(kEot);
  EXPECT_EQ(Sent(), kAck);
  EXPECT_FALSE(running());
  EXPECT_FALSE(failed());
  // XMODEM sends no file length, so the padding of the last block stays in the file: 3 bytes of
  // "end" and 125 of 1Ah make up 128.
  EXPECT_EQ(File("DATA.BIN"), Data(128, 'a') + "end" + std::string(125, '\x1a'));
  EXPECT_EQ(transfer().blocks, 2);
}

// A sender repeats a block when it missed the acknowledgement. The copy must be acknowledged so
// that the sender moves on, but writing it would double the data.
TEST_F(ReceiveTest, ARepeatedBlockIsAcknowledgedAndNotWrittenAgain) {
  Start(ProtocolChoice::kXmodemCrc);
  Sent();
  Send(Block(1, Data(128, 'a'), kCrc));
  Send(Block(1, Data(128, 'a'), kCrc));
  EXPECT_EQ(Sent(), kAck + kAck);
  EXPECT_EQ(transfer().duplicates, 1);
  Send(Block(2, Data(128, 'b'), kCrc));
  Send(kEot);
  EXPECT_EQ(File("DATA.BIN"), Data(128, 'a') + Data(128, 'b'));
}

// A sender that does not move on must not hold the receive for good: after the first copy eleven
// more are sent, and the receive is over by the last of them.
TEST_F(ReceiveTest, ElevenRepeatsOfABlockEndTheReceive) {
  Start(ProtocolChoice::kXmodemCrc);
  Send(Block(1, Data(128, 'a'), kCrc));
  for (int repeat = 0; repeat < 11; ++repeat) Send(Block(1, Data(128, 'a'), kCrc));
  EXPECT_FALSE(running());
  EXPECT_TRUE(failed());
}

// After block 1 the receiver can take a repeat of 1 or block 2. A 3 means that data was lost, and
// a NAK could not bring back a block the sender believes delivered, so the receive is cancelled.
TEST_F(ReceiveTest, ASkippedBlockNumberEndsTheReceiveWithCancel) {
  Start(ProtocolChoice::kXmodemCrc);
  Send(Block(1, Data(128, 'a'), kCrc));
  Sent();
  Send(Block(3, Data(128, 'c'), kCrc));
  EXPECT_EQ(Sent(), kCan4);
  EXPECT_FALSE(running());
  EXPECT_TRUE(failed());
  EXPECT_EQ(File("DATA.BIN"), Data(128, 'a'));  // what was written stays
}

// The receive was started for CRC with 128-byte blocks in mind, yet STX announces 1024 bytes and
// SOH 128 within the same file. The three acknowledgements are for the two blocks and the EOT.
TEST_F(ReceiveTest, CrcModeTakesEachBlockAtTheSizeItsFirstByteNames) {
  Start(ProtocolChoice::kXmodemCrc);
  Sent();
  Send(Block(1, Data(1024, 'x'), k1k));
  Send(Block(2, Data(128, 'y'), kCrc));
  Send(kEot);
  EXPECT_EQ(Sent(), kAck + kAck + kAck);
  EXPECT_EQ(File("DATA.BIN"), Data(1024, 'x') + Data(128, 'y'));
}

TEST_F(ReceiveTest, ABadBlockIsAskedForAgainWithABeep) {
  Start(ProtocolChoice::kXmodemCrc);
  Sent();
  std::string bad = Block(1, Data(128, 'a'), kCrc);
  // Past the three header bytes this is data byte 37, so the block number stays good and the CRC
  // alone shows the damage.
  bad[40] ^= 1;
  Send(bad);
  EXPECT_EQ(Sent(), kNak);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(transfer().retries, 1);
  Send(Block(1, Data(128, 'a'), kCrc));
  EXPECT_EQ(Sent(), kAck);
  // A good block clears the retry count, so the limit applies to failures in a row and not to the
  // whole file.
  EXPECT_EQ(transfer().retries, 0);
}

// 60 of 133 bytes arrive. The receiver stays quiet after 5 s and asks again once about 7 s have
// passed, so a slow line is not interrupted.
TEST_F(ReceiveTest, AShortBlockIsAskedForAgainAfterTheSilence) {
  Start(ProtocolChoice::kXmodemCrc);
  Send(Block(1, Data(128, 'a'), kCrc));
  Sent();
  Send(Block(2, Data(128, 'b'), kCrc).substr(0, 60));
  WaitSeconds(5);
  EXPECT_EQ(Sent(), "");
  WaitSeconds(2.1);
  EXPECT_EQ(Sent(), kNak);
  EXPECT_TRUE(running());
}

// --- Cancels and ends ---

TEST_F(ReceiveTest, TwoCansFromTheSenderEndTheReceiveWithoutAnswer) {
  // Block 1 goes first so that the cancel comes in mid-file. The sender has ended things itself,
  // so no CANs go back to it.
  Start(ProtocolChoice::kXmodemCrc);
  Send(Block(1, Data(128, 'a'), kCrc));
  Sent();
  Send("\x18\x18");
  EXPECT_EQ(Sent(), "");
  EXPECT_FALSE(running());
  EXPECT_TRUE(failed());
}

// Line noise can look like one CAN, so a single one must not end the receive. Block 2 is then
// taken as usual, which shows that the stray byte does not linger as half a cancel.
TEST_F(ReceiveTest, ALoneCanIsNoiseThatIsAskedForAgain) {
  Start(ProtocolChoice::kXmodemCrc);
  Send(Block(1, Data(128, 'a'), kCrc));
  Sent();
  Send("\x18");
  WaitSeconds(7.1);
  EXPECT_EQ(Sent(), kNak);
  EXPECT_TRUE(running());
  Send(Block(2, Data(128, 'b'), kCrc));
  EXPECT_EQ(Sent(), kAck);
}

// One turn has to be enough here, since no rest of a block needs to be awaited.
TEST_F(ReceiveTest, EscWithoutABlockUnderWayCancelsAtOnce) {
  Start(ProtocolChoice::kXmodemCrc);
  Send(Block(1, Data(128, 'a'), kCrc));
  Sent();
  RequestTransferCancel(system());
  Turns(1);
  EXPECT_EQ(Sent(), kCan4);
  EXPECT_FALSE(running());
  EXPECT_TRUE(failed());
}

// With 50 of 133 bytes in, the cancel is held back until the other 83 have arrived. The block is
// then answered with CANs in place of an acknowledgement, and its data is not written.
TEST_F(ReceiveTest, EscDuringABlockCancelsOnceTheBlockHasArrived) {
  Start(ProtocolChoice::kXmodemCrc);
  Sent();
  std::string block = Block(1, Data(128, 'a'), kCrc);
  Send(block.substr(0, 50));
  RequestTransferCancel(system());
  Turns();
  EXPECT_EQ(Sent(), "");
  EXPECT_TRUE(running());
  Send(block.substr(50));
  EXPECT_EQ(Sent(), kCan4);
  EXPECT_FALSE(running());
  EXPECT_EQ(File("DATA.BIN"), "");
}

// While a block is under way the main loop has nothing to do with its bytes
// before the last one: COM1 is asked to wake it for the whole rest only;
// once the block is in, and once the receive is over, every byte counts.
TEST_F(ReceiveTest, ABlockUnderWayAsksCom1ForItsWholeRestOnly) {
  auto wanted = [&] { return system().serial.port[0].wake_at_count.load(); };
  Start(ProtocolChoice::kXmodemCrc);
  std::string first = Block(1, Data(128, 'a'), kCrc);
  Send(first.substr(0, 50));
  // 133 - 50 = 83 bytes are still to come; a larger number would leave the main loop asleep after
  // the block's last byte.
  EXPECT_EQ(wanted(), first.size() - 50);
  Send(first.substr(50));
  EXPECT_EQ(wanted(), 0);
  Send(Block(2, Data(128, 'b'), kCrc).substr(0, 7));
  // Both blocks are 133 bytes long, so 126 are outstanding.
  EXPECT_EQ(wanted(), first.size() - 7);
  // Ends the receive in the middle of a block; a count of 126 left behind would keep later,
  // shorter input from waking the main loop.
  RunExitSequence(system());
  EXPECT_FALSE(running());
  EXPECT_EQ(wanted(), 0);
}

// The block itself arrives intact, so the cancel can only come from the failed write; it takes the
// place of the acknowledgement, which would tell the sender that the data is stored.
TEST_F(ReceiveTest, AWriteErrorEndsTheReceiveAsFailed) {
  Start(ProtocolChoice::kXmodemCrc);
  Sent();
  system().slots.Close(slot::kTransfer);  // the file can no longer be written
  Send(Block(1, Data(128, 'a'), kCrc));
  EXPECT_EQ(Sent(), kCan4);
  EXPECT_FALSE(running());
  EXPECT_TRUE(failed());
}

TEST_F(ReceiveTest, GarbageFromTheSenderIsRetriedAndTheTerminalGetsNothing) {
  Start(ProtocolChoice::kXmodemCrc);
  Sent();
  // Steps of 7 pass through all 256 byte values within 300 bytes, so this garbage also holds SOH,
  // STX, EOT and a single CAN, and none of them may end the receive or pass as a block.
  Send(Data(300, 'g'));
  WaitSeconds(7.1);
  EXPECT_EQ(Sent(), "C");  // no block seen yet: the opening request again
  EXPECT_EQ(GetByte(system(), 0), kNoByte);  // COM1 belongs to the transfer
  Send(Block(1, Data(128, 'a'), kCrc));
  EXPECT_EQ(Sent(), kAck);
}

TEST_F(ReceiveTest, AWildcardNameTakesTheFailureExitAndShowsWhatTheLineSaid) {
  // These bytes are waiting on the line before the receive begins; a start that fails must leave
  // them to the terminal instead of swallowing them.
  Feed("no such file\r\n");
  ServicePort(system(), 0);
  EXPECT_EQ(StartBinaryDownload(system(), ProtocolChoice::kXmodemCrc, "*.BIN"), DownloadStart::kFailed);
  EXPECT_FALSE(running());
  EXPECT_TRUE(failed());
  EXPECT_EQ(Sent(), "");  // nothing was asked of the sender
  bool shown = false;
  // Row 24 is left out because the receive's own notice goes there.
  for (int row = 0; row < 24; ++row) shown = shown || serial.Row(row).find("no such file") != std::string::npos;
  EXPECT_TRUE(shown);
}

TEST_F(ReceiveTest, EndingPeliotreDuringAReceiveCancelsAndClosesTheFile) {
  Start(ProtocolChoice::kXmodemCrc);
  Send(Block(1, Data(128, 'a'), kCrc));
  Sent();
  RunExitSequence(system());
  // The first four bytes are compared because the exit sequence may put more on the line after the
  // cancel.
  EXPECT_EQ(Sent().substr(0, 4), kCan4);
  EXPECT_FALSE(running());
  EXPECT_FALSE(system().slots.IsOpen(slot::kTransfer));
  EXPECT_EQ(File("DATA.BIN"), Data(128, 'a'));
}

// --- Backups of an existing file ---

struct BackupCase {
  const char* name;
  const char* target;
  // The target's extension is replaced by .HBK, or .HBK is added when the target has none.
  const char* backup;
};

class Backup : public ReceiveTest, public ::testing::WithParamInterface<BackupCase> {};

TEST_P(Backup, TheExistingFileBecomesItsHbkAndAnOldHbkGoes) {
  const BackupCase& c = GetParam();
  directory().Write(c.target, "original");
  // The backup's name is already taken, so the receive must replace this older copy and not fail
  // on it.
  directory().Write(c.backup, "older backup");
  Start(ProtocolChoice::kXmodemCrc, c.target);
  Send(Block(1, Data(128, 'n'), kCrc));
  Send(kEot);
  EXPECT_EQ(File(c.backup), "original");
  EXPECT_EQ(File(c.target), Data(128, 'n'));
}

// The base is kept at its full length: twelve characters are not cut to DOS's eight.
INSTANTIATE_TEST_SUITE_P(Names, Backup,
                         ::testing::Values(BackupCase{"ShortBase", "DATA.TXT", "DATA.HBK"},
                                           BackupCase{"EightCharacters", "ABCDEFGH.TXT", "ABCDEFGH.HBK"},
                                           BackupCase{"TwelveCharacters", "ABCDEFGHIJKL.TXT", "ABCDEFGHIJKL.HBK"},
                                           BackupCase{"NoExtension", "README", "README.HBK"}),
                         [](const ::testing::TestParamInfo<BackupCase>& param) { return std::string(param.param.name); });

// The second round matters: had the first left an empty DATA.TXT behind, this start would back it
// up over the original in DATA.HBK.
TEST_F(ReceiveTest, AReceiveThatFailsBeforeItsFirstByteGivesTheOriginalBack) {
  directory().Write("DATA.TXT", "original");
  for (int attempt = 0; attempt < 2; ++attempt) {
    Start(ProtocolChoice::kXmodemCrc, "DATA.TXT");
    RequestTransferCancel(system());
    Turns(1);
    ASSERT_FALSE(running());
  }
  EXPECT_EQ(File("DATA.TXT"), "original");
  EXPECT_FALSE(Exists("DATA.HBK"));
}

// --- YMODEM ---

class YmodemTest : public ReceiveTest {
 protected:
  // The date test compares the file's time with the sender's seconds one to one, so the time zone
  // is fixed; tzset makes the C library take up the changed TZ.
  void SetUp() override {
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
  time_t ModificationTime(const std::string& name) {
    // The zeroed struct makes a missing file yield 0, which fails both the exact comparison and
    // the checks for a current date.
    struct stat info {};
    stat(directory().File(name).c_str(), &info);
    return info.st_mtime;
  }
};

TEST_F(YmodemTest, SizeCutsTheFileAndTheDateIsSetThenTheBatchEnds) {
  Start(ProtocolChoice::kYmodem);
  EXPECT_EQ(Sent(), "C");
  // The explicit length 6 keeps the zero byte that ends the name; from the bare literal the string
  // would stop before it. The size follows in decimal, the date in octal seconds and then the
  // mode.
  Send(BlockZero(std::string("A.TXT\0", 6) + "1000 " + "14000000000 100644"));  // 14000000000 octal: 2015-08-10
  // Block 0 gets two answers: the acknowledgement for itself, and a new "C" that asks for the
  // file's data.
  EXPECT_EQ(Sent(), kAck + "C");
  EXPECT_EQ(serial.Row(7).substr(62), "/ 1000");
  Send(Block(1, Data(1024, 'y'), k1k));
  EXPECT_EQ(Sent(), kAck);
  // Set before the EOT, because the 1024 bytes received already cover the announced 1000.
  EXPECT_TRUE(transfer().last_block);
  Send(kEot);
  EXPECT_EQ(Sent(), kAck + "C");  // and the next block 0 is asked for
  EXPECT_EQ(File("A.TXT"), Data(1000, 'y'));
  // Octal 14000000000 is 8^10 + 4 * 8^9 = 1610612736 seconds; the literal's leading 0 marks it as
  // octal.
  EXPECT_EQ(ModificationTime("A.TXT"), 01400000000'0);
  // A block 0 with an empty name means that no more files follow; it is acknowledged without
  // another request.
  Send(BlockZero(""));
  EXPECT_EQ(Sent(), kAck);
  EXPECT_FALSE(running());
  EXPECT_FALSE(failed());
}

// Block numbers begin again at 1 for each file. The second file's 1100 bytes are one whole block
// of 1024 and 76 bytes of the next.
TEST_F(YmodemTest, ABatchOfTwoFilesIsReceivedWhole) {
  Start(ProtocolChoice::kYmodem);
  Send(BlockZero(std::string("ONE.BIN\0", 8) + "5 0"));
  Send(Block(1, "12345", k1k));
  Send(kEot);
  Send(BlockZero(std::string("TWO.BIN\0", 8) + "1100 0"));
  Send(Block(1, Data(1024, 'p'), k1k));
  Send(Block(2, Data(1024, 'q'), k1k));
  Send(kEot);
  Send(BlockZero(""));
  EXPECT_FALSE(running());
  EXPECT_FALSE(failed());
  EXPECT_EQ(File("ONE.BIN"), "12345");
  EXPECT_EQ(File("TWO.BIN"), Data(1024, 'p') + Data(76, 'q'));
}

// No data byte arrives, but the EOT completes the file. It must therefore not be treated like a
// receive that failed before its first byte, where the original is put back.
TEST_F(YmodemTest, AFinishedEmptyFileStaysWhenTheBatchFailsLater) {
  directory().Write("EMPTY.BIN", "older");
  Start(ProtocolChoice::kYmodem);
  Send(BlockZero(std::string("EMPTY.BIN\0", 10) + "0 0"));
  Send(kEot);
  // Longer than the opening request's ten retries and the final silence, which take about 77 s.
  WaitSeconds(80);  // the sender never sends its next block 0
  EXPECT_FALSE(running());
  EXPECT_TRUE(failed());
  EXPECT_TRUE(Exists("EMPTY.BIN"));
  EXPECT_EQ(File("EMPTY.BIN"), "");
  EXPECT_EQ(File("EMPTY.HBK"), "older");
}

// The date field is missing altogether here; the size before it must still be honoured.
TEST_F(YmodemTest, ASizeWithoutADateStillCutsTheFileWhichKeepsTheCurrentDate) {
  Start(ProtocolChoice::kYmodem);
  Send(BlockZero(std::string("A.TXT\0", 6) + "1000"));
  Send(Block(1, Data(1024, 'y'), k1k));
  Send(kEot);
  EXPECT_EQ(File("A.TXT"), Data(1000, 'y'));
  EXPECT_GT(ModificationTime("A.TXT"), 1'700'000'000);  // not a date of the sender's
}

// Without a size the receiver cannot tell padding from data, so it keeps the whole 1024 bytes.
TEST_F(YmodemTest, NoSizeWritesWholeBlocks) {
  Start(ProtocolChoice::kYmodem);
  Send(BlockZero(std::string("A.TXT\0", 6)));
  Send(Block(1, Data(1024, 'y'), k1k));
  Send(kEot);
  EXPECT_EQ(File("A.TXT").size(), 1024u);
}

// 2500 blocks hold 2560000 bytes, so a single byte of block 2501 belongs to the file. The block
// number is one byte and wraps from 255 to 0; the last block goes out as 2501 - 9 * 256 = 197.
TEST_F(YmodemTest, SizesAboveTwoAndAHalfMillionAreCutExactly) {
  Start(ProtocolChoice::kYmodem);
  Send(BlockZero(std::string("BIG.BIN\0", 8) + "2560001 0"));
  EXPECT_EQ(serial.Row(7).substr(62), "/ 2560001");
  for (int number = 1; number <= 2501; ++number) Send(Block(static_cast<uint8_t>(number), Data(1024, 'b'), k1k));
  Send(kEot);
  EXPECT_EQ(File("BIG.BIN").size(), 2560001u);
  EXPECT_EQ(transfer().byte_count, 0u);  // cleared for the next file
}

// Block 1 already fills the announced 100 bytes, so nothing of block 2 has a place in the file.
// The cancel replaces its acknowledgement, and the file keeps its correct length.
TEST_F(YmodemTest, ABlockPastTheAnnouncedSizeEndsTheReceiveUnacknowledged) {
  Start(ProtocolChoice::kYmodem);
  Send(BlockZero(std::string("A.TXT\0", 6) + "100 0"));
  Send(Block(1, Data(1024, 'y'), k1k));
  Sent();
  Send(Block(2, Data(1024, 'z'), k1k));
  EXPECT_EQ(Sent(), kCan4);
  EXPECT_FALSE(running());
  EXPECT_EQ(File("A.TXT"), Data(100, 'y'));
}

TEST_F(YmodemTest, ADateOutsideWhatDosHoldsIsNoDate) {
  Start(ProtocolChoice::kYmodem);
  // The date is octal 1, one second into 1970, while DOS dates begin with 1980.
  Send(BlockZero(std::string("A.TXT\0", 6) + "10 1"));  // 1970
  Send(Block(1, "0123456789", k1k));
  Send(kEot);
  EXPECT_EQ(File("A.TXT"), "0123456789");
  EXPECT_GT(ModificationTime("A.TXT"), 1'700'000'000);
}

// A name as a sender's block 0 could carry it, and the name it must be stored under.
struct NameCase {
  const char* name;
  const char* received;
  const char* stored;  // nullptr: refused
};

class ReceivedName : public ::testing::TestWithParam<NameCase> {};

// What precedes the last slash, backslash or drive colon is dropped. Control bytes are looked for
// in the whole name, so one in a dropped part still refuses it, while bytes from 80h up pass for
// the sake of Shift-JIS names.
TEST_P(ReceivedName, KeepsOnlyTheLastPartAndRefusesUnusableNames) {
  char name[59];
  bool usable = UsableReceivedName(GetParam().received, name, sizeof name);
  if (GetParam().stored == nullptr) {
    EXPECT_FALSE(usable);
  } else {
    ASSERT_TRUE(usable);
    EXPECT_STREQ(name, GetParam().stored);
  }
}

// The startup names are compared without regard to case and after the path is cut off, but only as
// whole names: AUTOEXEC.TXT and HPRI2 remain usable.
INSTANTIATE_TEST_SUITE_P(Names, ReceivedName,
                         ::testing::Values(NameCase{"Plain", "data.bin", "data.bin"},
                                           NameCase{"UnixPath", "/etc/passwd", "passwd"},
                                           NameCase{"Climbing", "../../x.txt", "x.txt"},
                                           NameCase{"DosPath", "C:\\DIR\\A.TXT", "A.TXT"},
                                           NameCase{"DriveOnly", "C:A.TXT", "A.TXT"},
                                           NameCase{"Dot", "dir/.", nullptr},
                                           NameCase{"DotDot", "..", nullptr},
                                           NameCase{"EndsInSlash", "dir/", nullptr},
                                           NameCase{"Escape", "a\x1b[2Jb.txt", nullptr},
                                           NameCase{"Bell", "bell\a.txt", nullptr},
                                           NameCase{"LineFeed", "two\nlines", nullptr},
                                           NameCase{"CarriageReturn", "cr\r.txt", nullptr},
                                           NameCase{"Delete", "del\x7f.txt", nullptr},
                                           NameCase{"ControlBeforeSlash", "d\x01r/a.txt", nullptr},
                                           NameCase{"ShiftJis", "\x83\x65\x83\x58\x83\x67.txt",
                                                    "\x83\x65\x83\x58\x83\x67.txt"},
                                           NameCase{"AutoexecProgram", "AUTOEXEC.PRG", nullptr},
                                           NameCase{"AutoexecImageLowerCase", "autoexec.img", nullptr},
                                           NameCase{"SettingsMixedCase", "HpRi", nullptr},
                                           NameCase{"EditorTextInAPath", "../x/ed12", nullptr},
                                           NameCase{"AutoexecOtherExtension", "AUTOEXEC.TXT", "AUTOEXEC.TXT"},
                                           NameCase{"LongerThanHpri", "HPRI2", "HPRI2"}),
                         [](const ::testing::TestParamInfo<NameCase>& param) { return std::string(param.param.name); });

// The path is stripped and the rest accepted, so the sender sees a normal transfer and the file
// stays inside the directory.
TEST_F(YmodemTest, ANameThatClimbsOutLandsInTheDownloadDirectory) {
  Start(ProtocolChoice::kYmodem);
  Send(BlockZero(std::string("../escape.txt\0", 14) + "3 0"));
  Send(Block(1, "abc", k1k));
  Send(kEot);
  EXPECT_EQ(File("escape.txt"), "abc");
}

// An acknowledgement would invite the sender to go on with the file's data, so the cancel is the
// sole answer to this block 0.
TEST_F(YmodemTest, ARefusedNameEndsTheReceiveWithoutAcknowledgingIt) {
  Start(ProtocolChoice::kYmodem);
  Sent();
  Send(BlockZero(std::string("..\0", 3) + "3 0"));
  EXPECT_EQ(Sent(), kCan4);
  EXPECT_FALSE(running());
  EXPECT_TRUE(failed());
}

// --- YMODEM-G ---

TEST_F(YmodemTest, StreamDataErrorIsShownAndTheFileGoesAtItsEot) {
  Start(ProtocolChoice::kYmodemG);
  EXPECT_EQ(Sent(), "G");
  Send(BlockZero(std::string("G.BIN\0", 6) + "6144 0"));
  // Streaming answers block 0 with the request alone, without the acknowledgement that plain
  // YMODEM puts before it.
  EXPECT_EQ(Sent(), "G");
  std::string stream;
  for (int number = 1; number <= 6; ++number) {
    std::string block = Block(static_cast<uint8_t>(number), Data(1024, static_cast<char>(number)), k1k);
    // Byte 100 lies in the data, so the number stays in order and just the CRC fails.
    if (number == 5) block[100] ^= 0x40;
    stream += block;
  }
  Send(stream);
  EXPECT_EQ(serial.Row(6).substr(56), "Data error");
  EXPECT_EQ(Sent(), "");  // no acknowledgements while streaming
  EXPECT_TRUE(running());
  // The damaged block counts too: the stream cannot be asked to repeat it, so the receiver reads
  // on to the EOT and deletes the file there.
  EXPECT_EQ(transfer().blocks, 6);
  Send(kEot);
  EXPECT_FALSE(Exists("G.BIN"));
  EXPECT_EQ(Sent(), kAck + "G");  // after two tick pauses, the next file
  Send(BlockZero(""));
  EXPECT_FALSE(running());
}

TEST_F(YmodemTest, AStreamingSenderThatDoesNotWaitBetweenFilesLosesNothing) {
  Start(ProtocolChoice::kYmodemG);
  Send(BlockZero(std::string("ONE.BIN\0", 8) + "3 0"));
  Send(Block(1, "one", k1k));
  Sent();
  // The EOT and the next block 0 arrive together, so clearing the line after the EOT would throw
  // away the second file's name.
  Feed(kEot + BlockZero(std::string("TWO.BIN\0", 8) + "3 0"));  // no wait for the next "G"
  Turns();
  // The answers are the acknowledgement of the EOT, the request for the next file, and the request
  // for that file's data.
  EXPECT_EQ(Sent(), kAck + "G" + "G");  // the next file asked for, its block 0 taken
  EXPECT_TRUE(Exists("TWO.BIN"));
  Send(Block(1, "two", k1k) + kEot);
  Send(BlockZero(""));
  EXPECT_FALSE(running());
  EXPECT_FALSE(failed());
  EXPECT_EQ(File("ONE.BIN"), "one");
  EXPECT_EQ(File("TWO.BIN"), "two");
}

TEST_F(YmodemTest, StreamOfTenBlocksBackToBackThroughAFullRing) {
  Start(ProtocolChoice::kYmodemG);
  Send(BlockZero(std::string("G.BIN\0", 6) + "10240 0"));
  std::string stream, expected;
  for (int number = 1; number <= 10; ++number) {
    std::string data = Data(1024, static_cast<char>('A' + number));
    stream += Block(static_cast<uint8_t>(number), data, k1k);
    expected += data;
  }
  Feed(stream + kEot);
  // The handler runs without the background step, so nothing is taken out of the ring. The
  // stream's 10 * 1029 + 1 = 10291 bytes must wait on the line for room and still arrive whole and
  // in order.
  for (int round = 0; round < 8; ++round) ServicePort(system(), 0);  // the ring is full
  EXPECT_EQ(system().serial.port[0].channel.receive_count.load(), kReceiveRingSize);
  Turns(200);
  EXPECT_EQ(File("G.BIN"), expected);
  EXPECT_EQ(serial.Row(6).find("Data error"), std::string::npos);
}

// Streaming has no retries: one silence of about seven seconds cancels, where the other protocols
// would ask again. The block already written stays.
TEST_F(YmodemTest, StreamTimeOutEndsTheReceive) {
  Start(ProtocolChoice::kYmodemG);
  Send(BlockZero(std::string("G.BIN\0", 6) + "6144 0"));
  Send(Block(1, Data(1024, 'a'), k1k));
  Sent();
  WaitSeconds(7.1);
  EXPECT_EQ(Sent(), kCan4);
  EXPECT_FALSE(running());
  EXPECT_TRUE(failed());
  EXPECT_EQ(File("G.BIN"), Data(1024, 'a'));
}

// --- What a sender must not reach, and what a cut file keeps ---

TEST_F(YmodemTest, AnExistingDirectoryIsNeverTheTarget) {
  // The two protocols stand for the two ways a name comes in: given at the start, or taken from
  // the sender's block 0.
  for (ProtocolChoice protocol : {ProtocolChoice::kXmodemCrc, ProtocolChoice::kYmodem}) {
    SCOPED_TRACE(static_cast<int>(protocol));
    ASSERT_EQ(mkdir(directory().File("DIR.BIN").c_str(), 0755), 0);
    directory().Write("DIR.BIN/inside", "kept");
    if (protocol == ProtocolChoice::kYmodem) {
      Start(protocol);
      Sent();
      Send(BlockZero(std::string("DIR.BIN\0", 8) + "3 0"));
      EXPECT_EQ(Sent().substr(0, 4), kCan4);
    } else {
      EXPECT_EQ(StartBinaryDownload(system(), protocol, "DIR.BIN"), DownloadStart::kFailed);
    }
    EXPECT_FALSE(running());
    EXPECT_TRUE(failed());
    EXPECT_EQ(File("DIR.BIN/inside"), "kept");
    // An existing file would be renamed to its .HBK; a directory must not be moved away like that.
    EXPECT_FALSE(Exists("DIR.HBK"));
    EXPECT_NE(serial.Row(24).find("download failed: DIR.BIN: not a plain file"), std::string::npos);
    // Emptied and removed because the next round's mkdir fails if the directory still exists.
    std::remove(directory().File("DIR.BIN/inside").c_str());
    rmdir(directory().File("DIR.BIN").c_str());
  }
}

TEST_F(YmodemTest, AStartupFileNameFromTheSenderIsRefusedWithCancel) {
  Start(ProtocolChoice::kYmodem);
  Sent();
  Send(BlockZero(std::string("autoexec.prg\0", 13) + "3 0"));
  EXPECT_EQ(Sent(), kCan4);
  EXPECT_FALSE(Exists("autoexec.prg"));
  EXPECT_NE(serial.Row(24).find("download failed: autoexec.prg: name refused"), std::string::npos);
}

// The refusal applies to names that come from the sender; the same name given at the start is
// accepted.
TEST_F(YmodemTest, ATypedStartupFileNameIsTheOperatorsChoice) {
  Start(ProtocolChoice::kXmodemCrc, "AUTOEXEC.PRG");
  Send(Block(1, Data(128, 'a'), kCrc));
  Send(kEot);
  EXPECT_FALSE(failed());
  EXPECT_EQ(File("AUTOEXEC.PRG"), Data(128, 'a'));
}

// The name is shown in the notice although it was refused, so its ESC must be replaced; otherwise
// the bytes would form a clear-screen sequence.
TEST_F(YmodemTest, AControlByteInTheNameIsShownAsAQuestionMark) {
  Start(ProtocolChoice::kYmodem);
  Sent();
  Send(BlockZero(std::string("a\x1b[2J.txt\0", 10) + "3 0"));
  EXPECT_EQ(Sent(), kCan4);
  EXPECT_NE(serial.Row(24).find("download failed: a?[2J.txt: name refused"), std::string::npos);
}

// A file that ended short of its size keeps the time it was written, at
// its EOT as when the sender cancels in its middle.
TEST_F(YmodemTest, AShortFileIsNotGivenTheSendersDate) {
  for (bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled);
    Start(ProtocolChoice::kYmodem);
    Send(BlockZero(std::string("A.TXT\0", 6) + "3000 14000000000"));
    Send(Block(1, Data(1024, 'y'), k1k));
    Send(cancelled ? kCan4 : kEot);
    // The cancel ends the whole receive, whereas an EOT ends one file and leaves the batch waiting
    // for its next block 0.
    if (!cancelled) Send(BlockZero(""));
    EXPECT_FALSE(running());
    EXPECT_EQ(File("A.TXT"), Data(1024, 'y'));
    // The date sent is 1610612736 seconds, below this bound, so the check fails if it was applied
    // to the file.
    EXPECT_GT(ModificationTime("A.TXT"), 1'700'000'000);
    if (!cancelled) {
      EXPECT_EQ(serial.Row(24), " download done: A.TXT, 1024 bytes; short of the announced size");
    }
    // Without this the next round would find the file and make a backup of it.
    std::remove(directory().File("A.TXT").c_str());
  }
}

// After a stream's data error deleted the new file, the original lives
// only as the backup; another such receive must leave it.
TEST_F(YmodemTest, TheBackupSurvivesReceivesOfAnAbsentName) {
  directory().Write("G.BIN", "original");
  // The first round turns the original into G.HBK and deletes the damaged G.BIN. The second finds
  // no G.BIN to back up, and removing the old backup regardless would lose the last copy.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Start(ProtocolChoice::kYmodemG);
    Send(BlockZero(std::string("G.BIN\0", 6) + "2048 0"));
    std::string bad = Block(1, Data(1024, 'a'), k1k);
    bad[50] ^= 0x01;
    Send(bad + Block(2, Data(1024, 'b'), k1k));
    Send(kEot);
    Send(BlockZero(""));
    ASSERT_FALSE(running());
    EXPECT_FALSE(Exists("G.BIN"));
    EXPECT_EQ(File("G.HBK"), "original");
  }
}

// --- How the receive ended, on the bottom row ---

TEST_F(YmodemTest, TheNoticeSaysHowTheReceiveEnded) {
  directory().Write("ONE.BIN", "older");
  Start(ProtocolChoice::kYmodem);
  Send(BlockZero(std::string("ONE.BIN\0", 8) + "5 0"));
  Send(Block(1, "12345", k1k));
  Send(kEot);
  Send(BlockZero(std::string("TWO.BIN\0", 8) + "1100 0"));
  Send(Block(1, Data(1024, 'p'), k1k));
  Send(Block(2, Data(1024, 'q'), k1k));
  Send(kEot);
  Send(BlockZero(""));
  // The notice names the last file, adds up the batch (5 + 1100 = 1105 bytes) and still mentions
  // the backup made for the first file.
  EXPECT_EQ(serial.Row(24), " download done: TWO.BIN, 1105 bytes in 2 files; old file kept as ONE.HBK");
  EXPECT_EQ(transfer().outcome.result, TransferResult::kDone);
}

TEST_F(ReceiveTest, TheNoticeSaysWhyTheReceiveFailed) {
  // An act brings a running receive to its end in one way, and the notice is the whole bottom row
  // expected afterwards.
  struct Case {
    const char* name;
    std::function<void()> act;
    const char* notice;
  };
  const Case cases[] = {
      {"SendersCancel", [this] { Send(kCan4); }, " download failed: DATA.BIN: cancelled by the sender"},
      {"OperatorsCancel", [this] { RequestTransferCancel(system()); Turns(1); },
       " download failed: DATA.BIN: cancelled"},
      {"TimeOut", [this] { WaitSeconds(80); }, " download failed: DATA.BIN: time-out"},
      {"WriteError",
       [this] {
         system().slots.Close(slot::kTransfer);
         Send(Block(1, Data(128, 'a'), kCrc));
       },
       " download failed: DATA.BIN: write error (short write)"},
  };
  // The cases share one System, so each also shows that the previous receive's outcome does not
  // leak into the next notice.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(ProtocolChoice::kXmodemCrc);
    c.act();
    EXPECT_FALSE(running());
    EXPECT_EQ(serial.Row(24), c.notice);
  }
}

// The start itself fails, and the reason in brackets is the operating system's own error text, so
// a missing directory can be told from other causes.
TEST_F(ReceiveTest, AFileThatCannotBeCreatedIsNamedWithTheReason) {
  EXPECT_EQ(StartBinaryDownload(system(), ProtocolChoice::kXmodemCrc, "NO/SUCH/DIR.BIN"), DownloadStart::kFailed);
  EXPECT_NE(serial.Row(24).find(" download failed: NO/SUCH/DIR.BIN: cannot create (No such file or directory)"),
            std::string::npos);
}

TEST_F(ReceiveTest, WithoutAScreenTheNoticeAlsoGoesToStandardError) {
  system().run.screen_shown = false;
  Start(ProtocolChoice::kXmodemCrc);
  ::testing::internal::CaptureStderr();
  // The capture begins after Start, so the exact comparison covers just what the end of the
  // receive writes.
  Send(kCan4);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "peliotre: download failed: DATA.BIN: cancelled by the sender\n");
}

}  // namespace
}  // namespace peliotre::testing
