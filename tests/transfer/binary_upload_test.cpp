#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "common/file_slots.h"
#include "core/options.h"
#include "transfer/binary_upload_fixture.h"
#include "transfer/file_date.h"

namespace peliotre {
namespace {

using testing::Frame;
using testing::kAck;
using testing::kCan;
using testing::kEotByte;
using testing::kNak;

template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param_info) {
  return param_info.param.name;
}

// Bytes 1 to 251 over and over: never a zero, so padding shows.
std::string Content(size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>(1 + i % 251);
  return text;
}

std::string Padded(const std::string& data, size_t block) {
  std::string padded = data;
  padded.resize((data.size() + block - 1) / block * block, '\0');
  return padded;
}

std::string Cans(const std::string& sent) {
  return sent.substr(sent.size() >= 4 ? sent.size() - 4 : 0);
}

class UploadTest : public ::testing::Test {
 protected:
  testing::UploadFixture f;
  std::string Sent() { return f.line.Sent(0); }
  bool EndedWithFourCan() { return Sent().size() >= 4 && Cans(Sent()) == std::string(4, kCan); }
};

// --- Whole sends to a receiver that acknowledges everything ---

struct SendCase {
  const char* name;
  uint8_t protocol;
  size_t size;
  std::string request;   // the receiver's request
  bool request_first;    // sent before the start (drained there) or after
  bool receiver_crc;     // the check the receiver checks
  size_t block_size;
  int blocks;
};

class UploadSends : public UploadTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(UploadSends, EveryBlockOnceThenOneEot) {
  const SendCase& c = GetParam();
  f.dir().Write("DATA.BIN", Content(c.size));
  f.receiver_crc = c.receiver_crc;
  if (c.request_first) f.Before(c.request);
  ASSERT_EQ(StartBinaryUpload(f.sys(), c.protocol, "DATA.BIN"), UploadStart::kStarted);
  EXPECT_EQ(f.sys().transfer.send.total_blocks, c.blocks);
  if (!c.request_first) f.Feed(c.request);
  f.Run();
  auto blocks = f.Blocks();
  ASSERT_EQ(static_cast<int>(blocks.size()), c.blocks);
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].number, i + 1);
    EXPECT_EQ(blocks[i].data.size(), c.block_size);
    EXPECT_TRUE(blocks[i].check_ok) << "block " << i + 1;
  }
  EXPECT_EQ(f.DataReceived(), Padded(Content(c.size), c.block_size));
  EXPECT_EQ(f.Count(kEotByte), 1);
  EXPECT_EQ(f.frames.back().first, kEotByte);
  EXPECT_FALSE(f.sys().transfer.send_running);
  EXPECT_EQ(f.status() & (status_bit::kSendRunning | status_bit::kSendFileFailed), 0);
  EXPECT_FALSE(f.sys().slots.IsOpen(slot::kTransfer));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UploadSends,
    ::testing::Values(
        SendCase{"Crc300BytesInThreeBlocks", 2, 300, "C", true, true, 128, 3},
        SendCase{"Crc300BytesRequestAfterStart", 2, 300, "C", false, true, 128, 3},
        SendCase{"Checksum256BytesInTwoBlocks", 1, 256, std::string(1, kNak), true, false, 128, 2},
        SendCase{"EmptyFileOnlyEotAtFirstRequest", 1, 0, std::string(1, kNak), false, false, 128, 0},
        SendCase{"EmptyFileOnlyEotAtOnce", 2, 0, "C", true, true, 128, 0},
        SendCase{"OneK1000BytesInOneBlock", 3, 1000, "C", false, true, 1024, 1},
        SendCase{"OneKExactly2048Bytes", 3, 2048, "C", true, true, 1024, 2},
        // The receiver's first request decides the check, the block size stays.
        SendCase{"CrcProtocolToChecksumReceiver", 2, 300, std::string(1, kNak), false, false, 128, 3},
        SendCase{"ChecksumProtocolToCrcReceiver", 1, 300, "C", false, true, 128, 3},
        SendCase{"OneKProtocolToChecksumReceiver", 3, 1500, std::string(1, kNak), true, false, 1024, 2}),
    CaseName<SendCase>);

TEST_F(UploadTest, ThePanelCountsTheBlocksOfThreeHundredBytes) {
  f.dir().Write("DATA.BIN", Content(300));
  f.Before("C");
  StartBinaryUpload(f.sys(), 2, "DATA.BIN");
  f.script = [](const Frame&, int) { return std::string(); };
  f.Steps(1);
  DrawTransferStatus(f.sys());
  EXPECT_EQ(f.line.Row(9).substr(45), "Number of blocks: 3");
  EXPECT_EQ(f.line.Row(3).substr(45), "file name: DATA.BIN");
}

TEST_F(UploadTest, ABlockGoesOutAHundredBytesAStep) {
  f.dir().Write("DATA.BIN", Content(1024));
  f.Before("C");
  StartBinaryUpload(f.sys(), 3, "DATA.BIN");
  f.line.Pump(0);
  EXPECT_EQ(f.SentCount(), 100u);
  EXPECT_EQ(f.sys().transfer.send.phase, SendPhase::kSendingBlock);
  for (int step = 0; step < 9; ++step) BinaryUploadStep(f.sys());
  f.line.Pump(0);
  EXPECT_EQ(f.SentCount(), 1000u);
  BinaryUploadStep(f.sys());
  f.line.Pump(0);
  EXPECT_EQ(f.SentCount(), 1029u);
  EXPECT_EQ(f.sys().transfer.send.phase, SendPhase::kAwaitAnswer);  // waits for the answer
}

// The steps fill the ring; the device gets the block once it is whole, as
// much at a time as it takes: a pty all of it, a line a FIFO at a time.
struct BurstCase {
  const char* name;
  uint16_t burst;
  int writes;
};

class UploadBursts : public UploadTest, public ::testing::WithParamInterface<BurstCase> {};

TEST_P(UploadBursts, AWholeBlockReachesTheDeviceInWritesOfItsBurst) {
  const BurstCase& c = GetParam();
  MemoryDevice& device = f.line.line(0);
  device.transmit_burst = c.burst;
  f.dir().Write("DATA.BIN", Content(1024));
  f.Before("C");
  StartBinaryUpload(f.sys(), 3, "DATA.BIN");
  for (int step = 0; step < 10; ++step) BinaryUploadStep(f.sys());
  f.line.Pump(0);
  EXPECT_EQ(f.SentCount(), 1029u);
  EXPECT_EQ(device.writes, c.writes);
}

INSTANTIATE_TEST_SUITE_P(Cases, UploadBursts,
                         ::testing::Values(BurstCase{"PtyTakesTheBlockInOneWrite", 2048, 1},
                                           BurstCase{"LineTakesSixteenBytesAWrite", 16, 65}),
                         CaseName<BurstCase>);

// A slow line frees the ring's room a few bytes at a time: a step waits for
// the room of all its bytes instead of putting in what fits, and asks for no
// turn until then.
TEST_F(UploadTest, AStepWaitsForTheRoomOfAllItsBytes) {
  MemoryDevice& device = f.line.line(0);
  device.busy = true;  // the line takes nothing yet
  device.transmit_burst = 50;
  f.dir().Write("DATA.BIN", Content(3000));
  f.Before("C");
  StartBinaryUpload(f.sys(), 3, "DATA.BIN");
  for (int step = 0; step < 10; ++step) BinaryUploadStep(f.sys());
  ASSERT_EQ(f.sys().transfer.send.phase, SendPhase::kAwaitAnswer);  // block 1 fills the ring
  device.busy = false;
  f.Feed(std::string(1, kAck));  // the line takes 50 bytes: room for 53 below the mark
  BinaryUploadStep(f.sys());
  EXPECT_EQ(f.sys().transfer.send.block_number, 2);
  EXPECT_EQ(f.sys().transfer.bytes_in_buffer, 0);
  EXPECT_FALSE(UploadWantsTurn(f.sys()));
  ServicePort(f.sys(), 0);  // 50 more: room for 103
  EXPECT_TRUE(UploadWantsTurn(f.sys()));
  BinaryUploadStep(f.sys());
  EXPECT_EQ(f.sys().transfer.bytes_in_buffer, 100);
}

// The step that finds too little room asks COM1's handler to wake the loop
// at the room of a whole step, not at its first free byte, and takes no
// hundredth's turn to look again meanwhile.
TEST_F(UploadTest, AStepShortOfRoomAsksToBeWokenAtAWholeStepsRoom) {
  MemoryDevice& device = f.line.line(0);
  device.busy = true;
  device.transmit_burst = 50;
  f.dir().Write("DATA.BIN", Content(3000));
  f.Before("C");
  StartBinaryUpload(f.sys(), 3, "DATA.BIN");
  for (int step = 0; step < 10; ++step) BinaryUploadStep(f.sys());
  device.busy = false;
  f.Feed(std::string(1, kAck));  // the line takes 50 bytes: room for 53
  f.sys().platform.clock.TakeDue();
  BinaryUploadStep(f.sys());
  ASSERT_EQ(f.sys().transfer.bytes_in_buffer, 0);
  SerialPort& port = f.sys().serial.port[0];
  EXPECT_EQ(port.room_wanted, 100);
  EXPECT_NE(f.sys().platform.clock.TakeDue(), Clock::Due::kNextHundredth);
  ServicePort(f.sys(), 0);  // room for 103: the wish is answered
  EXPECT_EQ(port.room_wanted, 0);
}

// --- Refusals by the receiver ---

struct NakCase {
  const char* name;
  int naks;
  int sends;
  bool aborted;
  char refusal = kNak;  // noise refuses a block as a NAK does
};

class UploadNaks : public UploadTest, public ::testing::WithParamInterface<NakCase> {};

TEST_P(UploadNaks, EachNakSendsTheBlockAgainUpToTen) {
  const NakCase& c = GetParam();
  f.dir().Write("DATA.BIN", Content(100));
  f.Before("C");
  int naks = c.naks;
  char refusal = c.refusal;
  f.script = [&naks, refusal](const Frame& frame, int) {
    if (frame.IsBlock() && naks > 0) {
      --naks;
      return std::string(1, refusal);
    }
    return std::string(1, kAck);
  };
  StartBinaryUpload(f.sys(), 2, "DATA.BIN");
  f.Run();
  EXPECT_EQ(static_cast<int>(f.Blocks().size()), c.sends);
  EXPECT_EQ(f.beeps(), c.naks);
  EXPECT_EQ(EndedWithFourCan(), c.aborted);
  EXPECT_EQ(f.Count(kEotByte), c.aborted ? 0 : 1);
  EXPECT_EQ((f.status() & status_bit::kSendFileFailed) != 0, c.aborted);
  EXPECT_FALSE(f.sys().transfer.send_running);
}

INSTANTIATE_TEST_SUITE_P(Cases, UploadNaks,
                         ::testing::Values(NakCase{"ThreeNaks", 3, 4, false}, NakCase{"TenNaks", 10, 11, false},
                                           NakCase{"ElevenNaksAbort", 11, 11, true},
                                           NakCase{"ThreeNoiseBytes", 3, 4, false, 'x'},
                                           NakCase{"ElevenNoiseBytesAbort", 11, 11, true, '\x7f'}),
                         CaseName<NakCase>);

TEST_F(UploadTest, EotAnsweredByNakGoesOutThreeTimesAndEndsWithoutCan) {
  f.dir().Write("DATA.BIN", Content(10));
  f.Before("C");
  f.script = [](const Frame& frame, int) { return std::string(1, frame.IsBlock() ? kAck : kNak); };
  StartBinaryUpload(f.sys(), 2, "DATA.BIN");
  f.Run();
  EXPECT_EQ(f.Count(kEotByte), 3);
  EXPECT_EQ(f.Count(kCan), 0);
  EXPECT_FALSE(f.sys().transfer.send_running);
}

TEST_F(UploadTest, OneCanIsNoiseTwoInARowAbort) {
  f.dir().Write("DATA.BIN", Content(300));
  f.Before("C");
  f.script = [](const Frame& frame, int index) {
    if (index == 0) return std::string{kCan, kAck};  // a stray CAN before the ACK
    if (frame.IsBlock() && frame.number == 2) return std::string{kCan, kCan};
    return std::string(1, kAck);
  };
  StartBinaryUpload(f.sys(), 2, "DATA.BIN");
  uint64_t start = f.clock().TotalMicros();
  f.Run();
  EXPECT_EQ(f.Blocks().size(), 2u);
  EXPECT_TRUE(EndedWithFourCan());
  // The cancel is answered after listening four seconds.
  EXPECT_GE(f.clock().TotalMicros() - start, 3'000'000u);
  EXPECT_NE(f.status() & status_bit::kSendFileFailed, 0);
  EXPECT_EQ(f.line.Row(24), " upload failed: DATA.BIN: cancelled by the receiver");
}

// --- Silence ---

struct SilenceCase {
  const char* name;
  bool asks;          // the receiver asks for the first block
  bool answers_data;  // it answers data blocks
  int blocks_sent;
  int eots;
  uint64_t min_seconds, max_seconds;
};

class UploadSilence : public UploadTest, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(UploadSilence, EndsWithFourCanAfterItsTimeOut) {
  const SilenceCase& c = GetParam();
  f.dir().Write("DATA.BIN", Content(10));
  if (c.asks) f.Before("C");
  bool answers_data = c.answers_data;
  f.script = [answers_data](const Frame& frame, int) {
    return frame.IsBlock() && answers_data ? std::string(1, kAck) : std::string();
  };
  uint64_t start = f.clock().TotalMicros();
  StartBinaryUpload(f.sys(), 2, "DATA.BIN");
  f.Run(1000);
  uint64_t seconds = (f.clock().TotalMicros() - start) / 1'000'000;
  EXPECT_EQ(static_cast<int>(f.Blocks().size()), c.blocks_sent);
  EXPECT_EQ(f.Count(kEotByte), c.eots);
  EXPECT_TRUE(EndedWithFourCan());
  EXPECT_GE(seconds, c.min_seconds);
  EXPECT_LE(seconds, c.max_seconds);
  EXPECT_NE(f.status() & status_bit::kSendFileFailed, 0);
  EXPECT_FALSE(f.sys().transfer.send_running);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UploadSilence,
    ::testing::Values(
        // 60 s for the first request, then the 4 s of listening.
        SilenceCase{"ReceiverNeverAsks", false, false, 0, 0, 62, 65},
        // An unanswered block goes out again every 12 s, ten times.
        SilenceCase{"BlocksNeverAnswered", true, false, 11, 0, 11 * 11 + 4, 11 * 12 + 5},
        SilenceCase{"EotNeverAnswered", true, true, 1, 1, 14, 17}),
    CaseName<SilenceCase>);

TEST_F(UploadTest, AStoppedPortEndsTheSendThroughTheReceiversSilence) {
  f.dir().Write("DATA.BIN", Content(3000));
  f.Before("C");
  StartBinaryUpload(f.sys(), 3, "DATA.BIN");
  f.sys().serial.port[0].stopped = true;  // as by the CTS wait limit, mid-block
  f.Run(1000);
  EXPECT_FALSE(f.sys().transfer.send_running);
  EXPECT_NE(f.status() & status_bit::kSendFileFailed, 0);
}

TEST_F(UploadTest, ALostAckCostsOneRepeatAfterTwelveSeconds) {
  f.dir().Write("DATA.BIN", Content(10));
  f.Before("C");
  f.script = [](const Frame&, int index) { return index == 0 ? std::string() : std::string(1, kAck); };
  StartBinaryUpload(f.sys(), 2, "DATA.BIN");
  f.Run();
  auto blocks = f.Blocks();
  ASSERT_EQ(blocks.size(), 2u);
  uint64_t gap = (blocks[1].at_us - blocks[0].at_us) / 1'000'000;
  EXPECT_GE(gap, 11u);
  EXPECT_LE(gap, 12u);
  EXPECT_EQ(f.sys().transfer.retries, 0);
  EXPECT_EQ(f.Count(kEotByte), 1);
  EXPECT_EQ(f.status() & status_bit::kSendFileFailed, 0);
}

// --- Cancel from this side ---

TEST_F(UploadTest, CancelDuringABlockFinishesTheBlockFirst) {
  f.dir().Write("DATA.BIN", Content(3000));
  f.Before("C");
  f.script = [](const Frame&, int) { return std::string(); };
  StartBinaryUpload(f.sys(), 3, "DATA.BIN");
  f.Steps(3);
  RequestTransferCancel(f.sys());
  f.Run();
  ASSERT_EQ(f.Blocks().size(), 1u);
  EXPECT_EQ(f.SentCount(), 1029u + 4);
  EXPECT_TRUE(EndedWithFourCan());
  EXPECT_NE(f.status() & status_bit::kSendFileFailed, 0);
}

TEST_F(UploadTest, EndingPeliotreDuringASendSendsFourCanAndClosesTheFile) {
  f.dir().Write("DATA.BIN", Content(3000));
  f.Before("C");
  StartBinaryUpload(f.sys(), 2, "DATA.BIN");
  f.Steps(5);
  ASSERT_TRUE(f.sys().slots.IsOpen(slot::kTransfer));
  StopTransferAtExit(f.sys());
  ServicePort(f.sys(), 0);
  EXPECT_TRUE(EndedWithFourCan());
  EXPECT_FALSE(f.sys().slots.IsOpen(slot::kTransfer));
  EXPECT_FALSE(f.sys().transfer.send_running);
  EXPECT_EQ(f.status() & status_bit::kSendRunning, 0);
}

// --- Files that cannot be sent ---

struct RefusedFileCase {
  const char* name;
  uint8_t protocol;
  const char* file;    // the name asked for
  int64_t size;        // of the sparse file DATA.BIN; -1 for none
  const char* notice = nullptr;  // the bottom row's, where the case checks it
};

class UploadRefusesFile : public UploadTest, public ::testing::WithParamInterface<RefusedFileCase> {};

TEST_P(UploadRefusesFile, FailsWithTheFileBitAndSendsNothing) {
  const RefusedFileCase& c = GetParam();
  if (c.size >= 0) {
    f.dir().Write("DATA.BIN", "");
    ASSERT_EQ(truncate(f.dir().File("DATA.BIN").c_str(), c.size), 0);
  }
  EXPECT_EQ(StartBinaryUpload(f.sys(), c.protocol, c.file), UploadStart::kFailed);
  EXPECT_NE(f.status() & status_bit::kSendFileFailed, 0);
  EXPECT_EQ(f.status() & status_bit::kSendRunning, 0);
  EXPECT_FALSE(f.sys().transfer.send_running);
  EXPECT_EQ(f.SentCount(), 0u);
  EXPECT_FALSE(f.sys().slots.IsOpen(slot::kTransfer));
  if (c.notice) {
    EXPECT_EQ(f.line.Row(24), c.notice);
  }
}

class UploadAcceptsFile : public UploadTest, public ::testing::WithParamInterface<RefusedFileCase> {};

TEST_P(UploadAcceptsFile, StartsJustBelowTheLimit) {
  const RefusedFileCase& c = GetParam();
  f.dir().Write("DATA.BIN", "");
  ASSERT_EQ(truncate(f.dir().File("DATA.BIN").c_str(), c.size), 0);
  EXPECT_EQ(StartBinaryUpload(f.sys(), c.protocol, c.file), UploadStart::kStarted);
  EXPECT_TRUE(f.sys().transfer.send_running);
  StopTransferAtExit(f.sys());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UploadRefusesFile,
    ::testing::Values(RefusedFileCase{"Missing", 1, "NONE.BIN", -1,
                                      " upload failed: NONE.BIN: cannot open (No such file or directory)"},
                      RefusedFileCase{"Wildcard", 1, "*.BIN", 0, " upload failed: *.BIN: wildcard in the name"},
                      RefusedFileCase{"EightMiBIn128ByteBlocks", 2, "DATA.BIN", 8 << 20,
                                      " upload failed: DATA.BIN: too large for the protocol"},
                      RefusedFileCase{"SixtyFourMiBIn1KBlocks", 3, "DATA.BIN", 64 << 20},
                      RefusedFileCase{"SixtyFourMiBYmodem", 4, "DATA.BIN", 64 << 20},
                      // 4 GiB + 100 bytes would pass as 100 bytes if the size were cut to 32 bits.
                      RefusedFileCase{"FourGiBPlus100", 3, "DATA.BIN", (int64_t{1} << 32) + 100}),
    CaseName<RefusedFileCase>);

INSTANTIATE_TEST_SUITE_P(
    Cases, UploadAcceptsFile,
    ::testing::Values(RefusedFileCase{"EightMiBLess1In128ByteBlocks", 2, "DATA.BIN", (8 << 20) - 1},
                      RefusedFileCase{"SixtyFourMiBLess1In1KBlocks", 3, "DATA.BIN", (64 << 20) - 1}),
    CaseName<RefusedFileCase>);

TEST_F(UploadTest, ANormalEndClearsTheFailureOfTheSendBefore) {
  EXPECT_EQ(StartBinaryUpload(f.sys(), 1, "NONE.BIN"), UploadStart::kFailed);
  ASSERT_NE(f.status() & status_bit::kSendFileFailed, 0);
  f.dir().Write("DATA.BIN", Content(10));
  f.Before(std::string(1, kNak));
  f.receiver_crc = false;
  ASSERT_EQ(StartBinaryUpload(f.sys(), 1, "DATA.BIN"), UploadStart::kStarted);
  EXPECT_NE(f.status() & status_bit::kSendRunning, 0);
  f.Run();
  EXPECT_EQ(f.status() & (status_bit::kSendFileFailed | status_bit::kSendRunning), 0);
  EXPECT_EQ(f.line.Row(24), " upload done: DATA.BIN, 10 bytes");
}

TEST_F(UploadTest, ASecondTransferIsRefusedWhileOneRuns) {
  f.dir().Write("DATA.BIN", Content(10));
  ASSERT_EQ(StartBinaryUpload(f.sys(), 1, "DATA.BIN"), UploadStart::kStarted);
  EXPECT_EQ(StartBinaryUpload(f.sys(), 1, "DATA.BIN"), UploadStart::kRefused);
  StopTransferAtExit(f.sys());
}

TEST_F(UploadTest, TheLineRunsEightBitsWithoutFlowControlAndComesBack) {
  LineSettings before = f.sys().serial.port[0].applied;
  before.settings = static_cast<uint8_t>(before.settings | settings_bit::kXFlow);
  ApplySettings(f.sys(), 0, before);
  f.dir().Write("DATA.BIN", Content(10));
  f.Before("C");
  StartBinaryUpload(f.sys(), 2, "DATA.BIN");
  EXPECT_EQ(f.sys().serial.port[0].applied.settings & settings_bit::kXFlow, 0);
  f.Run();
  EXPECT_EQ(f.sys().serial.port[0].applied, before);
}

// --- YMODEM ---

std::string BlockZeroText(const std::string& name, const std::string& size, const std::string& date) {
  std::string text = name;
  text += '\0';
  text += size + " " + date;
  text += '\0';
  text.resize(128, '\0');
  return text;
}

std::string OctalDateOf(testing::UploadFixture& f, const char* name) {
  int handle = f.sys().slots.files().Open(name, 0);
  uint16_t date = 0, time = 0;
  f.sys().slots.files().GetFileDateTime(handle, &date, &time);
  f.sys().slots.files().Close(handle);
  char octal[kOctalDigits + 1];
  FileDateToOctal(date, time, octal);
  return octal;
}

// A YMODEM receiver as rb is: "C", block 0 gets ACK and "C", data ACK,
// EOT ACK, then "C" for the next file; the empty block 0 gets ACK.
std::string RbAnswers(const Frame& frame, int) {
  if (frame.IsBlock() && frame.number == 0) return std::string{kAck, 'C'};
  if (frame.first == kEotByte) return std::string{kAck, 'C'};
  return std::string(1, kAck);
}

TEST_F(UploadTest, YmodemBlockZeroCarriesNameSizeAndDateThenTheDataAndTheEmptyBlockZero) {
  ASSERT_EQ(mkdir(f.dir().File("DIR").c_str(), 0755), 0);
  f.dir().Write("DIR/A.TXT", Content(1000));
  f.Before("C");
  f.script = RbAnswers;
  // As a DOS user types it: drive, backslashes.
  std::string typed = "C:" + f.dir().File("DIR") + "/A.TXT";
  std::replace(typed.begin(), typed.end(), '/', '\\');
  ASSERT_EQ(StartBinaryUpload(f.sys(), 4, typed.c_str()), UploadStart::kStarted);
  EXPECT_EQ(f.sys().transfer.send.total_blocks, 2);
  f.Run();
  auto blocks = f.Blocks();
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].number, 0);
  EXPECT_EQ(blocks[0].data, BlockZeroText("A.TXT", "1000", OctalDateOf(f, "DIR/A.TXT")));
  EXPECT_EQ(blocks[1].number, 1);
  EXPECT_EQ(blocks[1].data, Padded(Content(1000), 1024));
  EXPECT_TRUE(blocks[1].check_ok);
  EXPECT_EQ(blocks[2].number, 0);  // the batch ends
  EXPECT_EQ(blocks[2].data, std::string(128, '\0'));
  EXPECT_TRUE(blocks[2].check_ok);
  EXPECT_EQ(f.Count(kEotByte), 1);
  EXPECT_EQ(f.status() & (status_bit::kSendFileFailed | status_bit::kSendRunning), 0);
}

struct BlockZeroCase {
  const char* name;
  const char* typed;
  const char* file;
  size_t size;
  const char* sent_name;
  const char* sent_size;
};

class UploadBlockZero : public UploadTest, public ::testing::WithParamInterface<BlockZeroCase> {};

TEST_P(UploadBlockZero, NamesTheFileWithoutItsDirectory) {
  const BlockZeroCase& c = GetParam();
  mkdir(f.dir().File("SUB").c_str(), 0755);
  f.dir().Write(c.file, Content(c.size));
  f.Before("C");
  f.script = RbAnswers;
  ASSERT_EQ(StartBinaryUpload(f.sys(), 4, c.typed), UploadStart::kStarted);
  f.Run();
  ASSERT_FALSE(f.Blocks().empty());
  EXPECT_EQ(f.Blocks()[0].data, BlockZeroText(c.sent_name, c.sent_size, OctalDateOf(f, c.file)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UploadBlockZero,
    ::testing::Values(BlockZeroCase{"EmptyFileSizeZero", "E.BIN", "E.BIN", 0, "E.BIN", "0"},
                      BlockZeroCase{"SlashDirectory", "SUB/B.BIN", "SUB/B.BIN", 5, "B.BIN", "5"},
                      BlockZeroCase{"DriveOnly", "C:B.BIN", "B.BIN", 1024, "B.BIN", "1024"}),
    CaseName<BlockZeroCase>);

TEST_F(UploadTest, YmodemEmptyFileSendsEotAfterBlockZero) {
  f.dir().Write("E.BIN", "");
  f.Before("C");
  f.script = RbAnswers;
  StartBinaryUpload(f.sys(), 4, "E.BIN");
  f.Run();
  ASSERT_EQ(f.Blocks().size(), 2u);  // block 0 and the empty block 0
  EXPECT_EQ(f.Count(kEotByte), 1);
  EXPECT_EQ(f.status() & status_bit::kSendFileFailed, 0);
}

TEST_F(UploadTest, YmodemWithoutTheCAfterBlockZeroSendsBlockOneAfterAboutFourSeconds) {
  f.dir().Write("A.TXT", Content(1000));
  f.Before("C");
  f.script = [](const Frame&, int) { return std::string(1, kAck); };
  StartBinaryUpload(f.sys(), 4, "A.TXT");
  f.Run();
  auto blocks = f.Blocks();
  ASSERT_GE(blocks.size(), 2u);
  uint64_t gap_ms = (blocks[1].at_us - blocks[0].at_us) / 1000;
  EXPECT_GE(gap_ms, 3000u);
  EXPECT_LE(gap_ms, 4100u);
  EXPECT_EQ(blocks[1].number, 1);
  // No "C" for a next file either: the send ends on its own, done.
  EXPECT_FALSE(f.sys().transfer.send_running);
  EXPECT_EQ(f.status() & status_bit::kSendFileFailed, 0);
}

TEST_F(UploadTest, YmodemDataPhaseDoesNotBeepAtNaks) {
  f.dir().Write("A.TXT", Content(1000));
  f.Before("C");
  int naks = 2;
  f.script = [&naks](const Frame& frame, int index) {
    if (frame.IsBlock() && frame.number == 1 && naks-- > 0) return std::string(1, kNak);
    return RbAnswers(frame, index);
  };
  StartBinaryUpload(f.sys(), 4, "A.TXT");
  f.Run();
  EXPECT_EQ(f.Blocks().size(), 5u);  // block 0, block 1 three times, the empty block 0
  EXPECT_EQ(f.beeps(), 0);           // nor at the "C" that asks for block 1
}

// --- The next block, built while the receiver judges the last ---

struct AheadCase {
  const char* name;
  uint8_t protocol;
  size_t size;
  std::string request;
  bool receiver_crc;
  uint8_t refused;    // the block that gets the NAK
  Ahead built_ahead;  // what stands ready beside it at that moment
  size_t block_size;
};

class UploadAhead : public UploadTest, public ::testing::WithParamInterface<AheadCase> {};

TEST_P(UploadAhead, ANakAfterTheNextBlockWasBuiltResendsTheOldOneByteExact) {
  const AheadCase& c = GetParam();
  f.dir().Write("DATA.BIN", Content(c.size));
  f.receiver_crc = c.receiver_crc;
  f.Before(c.request);
  bool refused = false;
  Ahead ahead_at_nak = Ahead::kNone;
  f.script = [&](const Frame& frame, int index) {
    if (frame.IsBlock() && frame.number == c.refused && !refused) {
      refused = true;
      ahead_at_nak = f.sys().transfer.send.ahead.state;
      return std::string(1, kNak);
    }
    return RbAnswers(frame, index);
  };
  ASSERT_EQ(StartBinaryUpload(f.sys(), c.protocol, "DATA.BIN"), UploadStart::kStarted);
  f.Run();
  EXPECT_EQ(ahead_at_nak, c.built_ahead);
  std::vector<const Frame*> sends;
  for (const Frame& frame : f.frames)
    if (frame.IsBlock() && frame.number == c.refused) sends.push_back(&frame);
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_EQ(sends[1]->raw, sends[0]->raw);
  EXPECT_TRUE(sends[1]->check_ok);
  std::string padded = Padded(Content(c.size), c.block_size);
  EXPECT_EQ(sends[1]->data, padded.substr((c.refused - 1) * c.block_size, c.block_size));
  // Every block once after that, in order, then the EOT.
  EXPECT_EQ(f.DataReceived(), padded);
  EXPECT_EQ(f.Count(kEotByte), 1);
  EXPECT_EQ(f.status() & (status_bit::kSendRunning | status_bit::kSendFileFailed), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UploadAhead,
    ::testing::Values(
        AheadCase{"ChecksumMiddleBlock", 1, 500, std::string(1, kNak), false, 2, Ahead::kBlock, 128},
        AheadCase{"CrcBlockBeforeTheShortLastOne", 2, 300, "C", true, 2, Ahead::kBlock, 128},
        AheadCase{"OneKLastBlockOfAFileOfWholeBlocks", 3, 2048, "C", true, 2, Ahead::kFileEnded, 1024},
        AheadCase{"YmodemFirstDataBlock", 4, 3000, "C", true, 1, Ahead::kBlock, 1024},
        // The NAK turns the receiver's check to the checksum: the block
        // goes out again with the check it now asks for.
        AheadCase{"OneKToChecksumReceiver", 3, 3000, std::string(1, kNak), false, 1, Ahead::kBlock, 1024}),
    CaseName<AheadCase>);

// How the send ends while the next block stands ready: it never goes out,
// and the panel counts only the blocks that did.
struct AheadEndCase {
  const char* name;
  std::string answer;  // to block 1
  bool cancel;         // ESC on the status screen after block 1
  bool four_can;
};

class UploadAheadEnds : public UploadTest, public ::testing::WithParamInterface<AheadEndCase> {};

TEST_P(UploadAheadEnds, TheBlockBuiltAheadStaysOffTheLine) {
  const AheadEndCase& c = GetParam();
  f.dir().Write("DATA.BIN", Content(3000));
  f.Before("C");
  f.script = [&](const Frame& frame, int) {
    if (frame.IsBlock() && frame.number == 1) {
      if (c.cancel) RequestTransferCancel(f.sys());
      return c.answer;
    }
    return std::string(1, kAck);
  };
  StartBinaryUpload(f.sys(), 3, "DATA.BIN");
  f.Run(1000);
  ASSERT_FALSE(f.Blocks().empty());
  for (const Frame& block : f.Blocks()) EXPECT_EQ(block.number, 1);
  EXPECT_EQ(EndedWithFourCan(), c.four_can);
  EXPECT_EQ(f.sys().transfer.blocks, 1);
  EXPECT_EQ(f.sys().transfer.byte_count, 1024u);
  EXPECT_FALSE(f.sys().slots.IsOpen(slot::kTransfer));
  EXPECT_FALSE(f.sys().transfer.send_running);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UploadAheadEnds,
    ::testing::Values(AheadEndCase{"ReceiverCancelsWithTwoCan", std::string{kCan, kCan}, false, true},
                      AheadEndCase{"OperatorCancels", "", true, true},
                      // Each time-out sends block 1 again, never the one built ahead.
                      AheadEndCase{"ReceiverFallsSilent", "", false, true}),
    CaseName<AheadEndCase>);

// The end of the file found ahead: the ACK of the last block brings the EOT,
// and a NAK of the EOT brings the EOT again, never a block.
TEST_F(UploadTest, FileEndFoundAheadTurnsTheNextAckIntoTheEot) {
  f.dir().Write("DATA.BIN", Content(256));
  f.Before("C");
  int eot_naks = 1;
  f.script = [&](const Frame& frame, int) {
    if (frame.first == kEotByte && eot_naks-- > 0) return std::string(1, kNak);
    return std::string(1, kAck);
  };
  StartBinaryUpload(f.sys(), 2, "DATA.BIN");
  f.Run();
  ASSERT_EQ(f.Blocks().size(), 2u);
  EXPECT_EQ(f.Count(kEotByte), 2);
  EXPECT_EQ(f.frames.back().first, kEotByte);
  EXPECT_EQ(f.DataReceived(), Content(256));
  EXPECT_EQ(f.status() & (status_bit::kSendRunning | status_bit::kSendFileFailed), 0);
}

// --- YMODEM-G ---

struct StreamCase {
  const char* name;
  std::string after_block_zero;  // what the receiver says to block 0
};

class UploadStreams : public UploadTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(UploadStreams, DataBlocksGoBackToBackOnlyTheEotWaits) {
  f.dir().Write("G.BIN", Content(3000));
  f.Before("G");
  std::string after_zero = GetParam().after_block_zero;
  int acks_to_data = 0;
  f.script = [&](const Frame& frame, int index) {
    if (index == 0) return after_zero;
    if (frame.IsBlock() && frame.number != 0) ++acks_to_data;
    if (frame.first == kEotByte) return std::string{kAck, 'G'};
    if (frame.IsBlock() && frame.number == 0) return std::string();  // the empty block 0
    return std::string();
  };
  StartBinaryUpload(f.sys(), 5, "G.BIN");
  f.Run();
  auto blocks = f.Blocks();
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_EQ(f.DataReceived(), Padded(Content(3000), 1024));
  EXPECT_EQ(blocks[4].number, 0);
  EXPECT_EQ(blocks[4].data, std::string(128, '\0'));
  // Back to back: all three data blocks within a few steps of each other.
  EXPECT_LT(blocks[3].at_us - blocks[1].at_us, 100'000u);
  EXPECT_EQ(f.Count(kEotByte), 1);
  EXPECT_EQ(f.status() & (status_bit::kSendFileFailed | status_bit::kSendRunning), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, UploadStreams,
                         ::testing::Values(StreamCase{"SecondGStartsTheStream", "G"},
                                           StreamCase{"AckThenGStartsTheStream", std::string{kAck, 'G'}}),
                         CaseName<StreamCase>);

}  // namespace
}  // namespace peliotre
