/*
 * Drives the text upload, the command around it and the file display against a fake keyboard, line
 * and clock, then checks what reached the line and the screen. The clock's advance hook serves
 * port 0, so bytes move while the code under test waits, with no second thread. A test that must
 * act or look in the middle of a call installs its own hook; in the upload tests that hook calls
 * UploadTest::OnAdvance first, or the line would stand still.
 */
#include "serial/text_upload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/menu_commands.h"
#include "core/system.h"
#include "serial/serial_fixture.h"

namespace peliotre {
namespace {

constexpr char kEnter = 0x0D;
constexpr char kEsc = 0x1B;
constexpr char kHome = 0x1A;

// The line is served whenever the code under test waits, as the I/O thread
// would; a peer may send one byte every so often.
class UploadTest : public ::testing::Test {
 public:
  UploadTest() { f.sys.host.clock.SetOnAdvance(&UploadTest::OnAdvance, this); }

  static void OnAdvance(void* context) {
    auto* test = static_cast<UploadTest*>(context);
    uint64_t now = test->f.sys.host.clock.TotalMicros();
    // An interval of 0 keeps the peer silent. Since the time of the last byte is set to now, a
    // long jump of the clock brings one byte and not a burst: at 500,000 us, a jump of 2,000,000
    // still feeds a single dot.
    if (test->peer_interval_us != 0 && now - test->last_peer_byte_us >= test->peer_interval_us) {
      test->last_peer_byte_us = now;
      test->f.line(0).Feed(".");
    }
    ServicePort(test->f.system(), 0);
  }

  System& sys() { return f.system(); }
  testing::TempDirectory& dir() { return f.sys.host.directory; }
  std::string Sent() {
    f.Pump(0);
    return f.Sent(0);
  }
  bool ScreenShows(const std::string& text) {
    for (int row = 0; row < 25; ++row)
      if (f.Row(row).find(text) != std::string::npos) return true;
    return false;
  }
  void Type(const std::string& keys) {
    for (char c : keys) f.sys.host.keyboard.Type(static_cast<uint8_t>(c));
  }

  testing::SerialFixture f;
  uint64_t peer_interval_us = 0;
  uint64_t last_peer_byte_us = 0;
};

struct SendCase {
  const char* name;
  std::string file;
  std::string sent;
};

class UploadSends : public UploadTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(UploadSends, TheLineGetsTheTextWithCrLineEnds) {
  dir().Write("UP.TXT", GetParam().file);
  EXPECT_EQ(UploadTextFile(sys(), "UP.TXT", true), upload_result::kDone);
  EXPECT_EQ(Sent(), GetParam().sent);
  EXPECT_TRUE(ScreenShows(" file was Transmission"));
  EXPECT_FALSE(sys().slots.IsOpen(0));
}

// In MixedEnds, CR LF after a gives one CR, the lone LF after b becomes a CR, and of the two CRs
// after c the first stands by itself while the second takes the LF with it, so d follows two CRs.
INSTANTIATE_TEST_SUITE_P(Cases, UploadSends,
                         ::testing::Values(SendCase{"CrLf", "one\r\ntwo\r\n", "one\rtwo\r"},
                                           SendCase{"LfOnly", "one\ntwo\n", "one\rtwo\r"},
                                           SendCase{"EmptyLfLines", "\n\na\n", "\r\ra\r"},
                                           SendCase{"CrOnly", "one\rtwo", "one\rtwo"},
                                           SendCase{"MixedEnds", "a\r\nb\nc\r\r\nd", "a\rb\rc\r\rd"},
                                           SendCase{"EndOfFileMarkEndsIt", "one\r\n\x1a two\r\n", "one\r"}),
                         [](const ::testing::TestParamInfo<SendCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST_F(UploadTest, NormalSendingWaitsAfterEveryByte) {
  dir().Write("UP.TXT", "abcd");
  uint64_t start = f.sys.host.clock.TotalMicros();
  Type("x");  // ends the drain wait at once
  UploadTextFile(sys(), "UP.TXT", false);
  EXPECT_EQ(Sent(), "abcd");
  // Four bytes at 5000 us each make 20,000 us. Without the typed key the drain by silence alone
  // would take 5,000,000 us and meet this bound whatever the sending did.
  EXPECT_GE(f.sys.host.clock.TotalMicros() - start, 4u * 5000u);
}

TEST_F(UploadTest, EscStopsTheUploadButStillDrainsAndReports) {
  dir().Write("UP.TXT", "never sent");
  // Queued before the call, so the upload finds it before the first byte goes out. It is used up
  // by the stop and does not also cut the drain short, as the x above does.
  Type(std::string{kEsc});
  uint64_t start = f.sys.host.clock.TotalMicros();
  EXPECT_EQ(UploadTextFile(sys(), "UP.TXT", true), upload_result::kDone);
  EXPECT_EQ(Sent(), "");
  EXPECT_GE(f.sys.host.clock.TotalMicros() - start, 5'000'000u);  // waited for silence
  EXPECT_TRUE(ScreenShows(" file was Transmission"));
}

// The drain wait after the file sleeps until a key, a byte or the next
// second, not every 10 ms, and still ends after the same silence.
TEST_F(UploadTest, TheDrainWaitWakesAsTheSecondsChange) {
  dir().Write("UP.TXT", "x");
  uint64_t start = f.sys.host.clock.TotalMicros();
  int waits_before = f.sys.host.idle.waits;
  EXPECT_EQ(UploadTextFile(sys(), "UP.TXT", true), upload_result::kDone);
  uint64_t waited = f.sys.host.clock.TotalMicros() - start;
  EXPECT_GE(waited, 5'000'000u);
  EXPECT_LE(waited, 6'200'000u);
  // Polling every 10 ms through five seconds would take about 500 waits; ten leave room for one a
  // second and a few more.
  EXPECT_LE(f.sys.host.idle.waits - waits_before, 10);
}

TEST_F(UploadTest, TheEchoShowsAReceivedEscAsACaret) {
  dir().Write("UP.TXT", "a");
  f.line(0).Feed("\x1b[2J");
  struct Peek {
    UploadTest* test;
    bool seen = false;
    static void OnAdvance(void* context) {
      auto* peek = static_cast<Peek*>(context);
      UploadTest::OnAdvance(peek->test);
      // The echo may be gone when the call returns, so each wait looks until the text was seen
      // once. ESC turns into a single ^; the [ after it is the sequence's own.
      peek->seen = peek->seen || peek->test->ScreenShows("^[2J");
    }
  } peek{this};
  f.sys.host.clock.SetOnAdvance(&Peek::OnAdvance, &peek);
  UploadTextFile(sys(), "UP.TXT", true);
  EXPECT_TRUE(peek.seen);
}

TEST_F(UploadTest, ThePauseKeepsTheBackgroundStepRunning) {
  dir().Write("UP.TXT", "ab");
  struct Resume {
    UploadTest* test;
    int advances = 0;
    static void OnAdvance(void* context) {
      auto* r = static_cast<Resume*>(context);
      UploadTest::OnAdvance(r->test);
      // The test for exactly 30 types one r and no more, however long the drain goes on.
      if (++r->advances == 30) r->test->Type("r");  // resumes the paused upload
    }
  } resume{this};
  f.sys.host.clock.SetOnAdvance(&Resume::OnAdvance, &resume);
  Type("S");
  unsigned long before = sys().background_steps;
  UploadTextFile(sys(), "UP.TXT", true);
  EXPECT_EQ(Sent(), "ab");
  // A pause that merely waited would leave this count behind the 30 clock advances before the r.
  EXPECT_GE(sys().background_steps - before, 30u);
}

TEST_F(UploadTest, TheDrainEndsEvenWhenThePeerNeverFallsSilent) {
  dir().Write("UP.TXT", "x");
  // Half a second between bytes is far below the five seconds of silence that end a drain, so only
  // an upper limit of about a minute can end this one.
  peer_interval_us = 500'000;
  uint64_t start = f.sys.host.clock.TotalMicros();
  EXPECT_EQ(UploadTextFile(sys(), "UP.TXT", true), upload_result::kDone);
  uint64_t waited = f.sys.host.clock.TotalMicros() - start;
  EXPECT_GE(waited, 59'000'000u);
  EXPECT_LE(waited, 62'000'000u);
  EXPECT_TRUE(ScreenShows(" file was Transmission"));
}

TEST_F(UploadTest, AMissingFileIsReportedAndSendsNothing) {
  EXPECT_EQ(UploadTextFile(sys(), "NONE.TXT", true), upload_result::kOpenFailed);
  // Command A: high speed, then the name at the prompt.
  Type("1" + std::string{kHome} + "NONE.TXT" + kEnter);
  CommandTextUpload(sys());
  EXPECT_TRUE(ScreenShows(" Error in operation of file"));
  EXPECT_FALSE(ScreenShows("file was Transmission"));
  EXPECT_EQ(Sent(), "");
}

TEST_F(UploadTest, CommandTextUploadTypesAFileWithTAndThenSendsTheChosenOne) {
  dir().Write("A.TXT", "first\r\n");
  dir().Write("B.TXT", "second\n");
  // Keys typed only when the command waits for them: after T has typed
  // A.TXT, a key ends its wait; the same list comes back and Down, Enter
  // sends B.TXT, whose drain ends by silence.
  struct Staged {
    UploadTest* test;
    std::vector<std::string> batches;
    size_t next = 0;
    static void OnAdvance(void* context) {
      auto* staged = static_cast<Staged*>(context);
      UploadTest::OnAdvance(staged->test);
      // A batch goes in only when the earlier keys have all been taken, so Down and Enter cannot
      // end the wait after T in place of k.
      if (staged->test->f.sys.host.keyboard.Remaining() == 0 && staged->next < staged->batches.size())
        staged->test->Type(staged->batches[staged->next++]);
    }
  } staged{this, {"k", "\n\r"}};
  f.sys.host.clock.SetOnAdvance(&Staged::OnAdvance, &staged);
  Type("1" + std::string{kHome} + "*.TXT" + kEnter + "T");
  CommandTextUpload(sys());
  EXPECT_EQ(staged.next, 2u);
  EXPECT_EQ(Sent(), "second\r");
  EXPECT_FALSE(sys().file_selection.display_mode);
}

TEST_F(UploadTest, FileDisplayShowsLineFeedsAsTheyAre) {
  dir().Write("SHOW.TXT", "ab\ncd");
  struct Peek {
    UploadTest* test;
    std::string rows[2];
    static void OnAdvance(void* context) {
      auto* peek = static_cast<Peek*>(context);
      if (peek->rows[0].empty()) {
        peek->rows[0] = peek->test->f.Row(1);
        peek->rows[1] = peek->test->f.Row(2);
      }
    }
  } peek{this, {}};
  f.sys.host.clock.SetOnAdvance(&Peek::OnAdvance, &peek);
  EXPECT_EQ(DisplayTextFile(sys(), "SHOW.TXT"), upload_result::kDone);
  // The cleared window holds NUL cells.
  EXPECT_EQ(peek.rows[0].substr(0, 3), std::string("ab\0", 3));
  // ab leaves the cursor in column 2, so cd starts there after two untouched cells. The explicit
  // length is needed because a std::string built from the literal alone would stop at its first
  // NUL.
  EXPECT_EQ(peek.rows[1].substr(0, 5), std::string("\0\0cd\0", 5));  // LF moves down without a CR
  EXPECT_EQ(Sent(), "");
}

}  // namespace
}  // namespace peliotre
