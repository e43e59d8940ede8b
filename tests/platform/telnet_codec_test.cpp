#include "platform/telnet_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace peliotre {
namespace {

using namespace telnet;
using Bytes = std::vector<uint8_t>;

// A scripted console server: it says its lines to the codec, in as many
// reads as the test cuts them into, and takes what the codec queued.
class ScriptedServer {
 public:
  explicit ScriptedServer(TelnetCodec& codec) : codec_(codec) {}

  // The data bytes the codec made of what the server said.
  Bytes Say(Bytes said) {
    size_t n = codec_.Receive(said.data(), said.size());
    said.resize(n);
    return said;
  }
  Bytes Heard() {
    Bytes heard(codec_.Output(), codec_.Output() + codec_.OutputCount());
    codec_.Consume(codec_.OutputCount());
    return heard;
  }

 private:
  TelnetCodec& codec_;
};

Bytes Verb(uint8_t verb, uint8_t option) { return {kIac, verb, option}; }

Bytes Sub(uint8_t command, Bytes value) {
  Bytes out = {kIac, kSb, kComPort, command};
  for (uint8_t byte : value) {
    out.push_back(byte);
    if (byte == kIac) out.push_back(kIac);
  }
  out.push_back(kIac);
  out.push_back(kSe);
  return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

bool Holds(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// What ser2net answers to the codec's opening questions.
Bytes Agreement() {
  return Join({Verb(kDo, kBinary), Verb(kWill, kBinary), Verb(kDo, kSuppressGoAhead), Verb(kWill, kSuppressGoAhead),
               Verb(kDo, kComPort)});
}

class TelnetCodecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    codec.Start(1000);
    opening = server.Heard();
  }

  TelnetCodec codec;
  ScriptedServer server{codec};
  Bytes opening;
};

TEST_F(TelnetCodecTest, AsksForBinaryBothWaysAndComPort) {
  EXPECT_EQ(opening, Join({Verb(kWill, kBinary), Verb(kDo, kBinary), Verb(kWill, kSuppressGoAhead),
                           Verb(kDo, kSuppressGoAhead), Verb(kWill, kComPort)}));
}

TEST_F(TelnetCodecTest, SettingsAndBreakWaitForComPortAndGoOnceItIsAgreed) {
  LineFormat format{57600, 7, 2, 2};
  codec.SetFormat(format, false);
  codec.SetModemLines(true, false);
  codec.SetBreak(true);
  codec.SetBreak(false);
  EXPECT_TRUE(server.Heard().empty());
  EXPECT_TRUE(server.Say(Agreement()).empty());
  Bytes heard = server.Heard();
  // An answer to our question is not answered again.
  EXPECT_FALSE(Holds(heard, Verb(kWill, kBinary)));
  EXPECT_FALSE(Holds(heard, Verb(kDo, kBinary)));
  EXPECT_TRUE(Holds(heard, Sub(kSetBaudRate, {0x00, 0x00, 0xE1, 0x00})));
  EXPECT_TRUE(Holds(heard, Sub(kSetDataSize, {7})));
  EXPECT_TRUE(Holds(heard, Sub(kSetParity, {3})));  // even
  EXPECT_TRUE(Holds(heard, Sub(kSetStopSize, {2})));
  EXPECT_TRUE(Holds(heard, Sub(kSetControl, {kNoFlow})));
  EXPECT_TRUE(Holds(heard, Sub(kSetControl, {kDtrOn})));
  EXPECT_TRUE(Holds(heard, Sub(kSetControl, {kRtsOff})));
  // The break asked meanwhile follows the settings, on then off.
  EXPECT_TRUE(Holds(heard, Join({Sub(kSetControl, {kRtsOff}), Sub(kSetControl, {kBreakOn}), Sub(kSetControl, {kBreakOff})})));
  EXPECT_TRUE(codec.ComPortOn());
  EXPECT_EQ(codec.Theirs(kBinary), OptionState::kOn);
}

TEST_F(TelnetCodecTest, HardwareFlowIsAskedOfTheServerAndLeavesItRts) {
  server.Say(Agreement());
  server.Heard();
  codec.SetFormat(LineFormat{}, true);
  codec.SetModemLines(false, false);
  Bytes heard = server.Heard();
  EXPECT_TRUE(Holds(heard, Sub(kSetControl, {kHardwareFlow})));
  EXPECT_TRUE(Holds(heard, Sub(kSetControl, {kDtrOff})));
  EXPECT_FALSE(Holds(heard, Sub(kSetControl, {kRtsOff})));
}

TEST_F(TelnetCodecTest, ModemLinesAndBreakGoAsControlsOnlyWhenTheyChange) {
  server.Say(Agreement());
  codec.SetModemLines(true, true);
  server.Heard();
  codec.SetModemLines(true, true);
  EXPECT_TRUE(server.Heard().empty());
  codec.SetModemLines(false, true);
  EXPECT_EQ(server.Heard(), Sub(kSetControl, {kDtrOff}));
  codec.SetBreak(true);
  codec.SetBreak(false);
  EXPECT_EQ(server.Heard(), Join({Sub(kSetControl, {kBreakOn}), Sub(kSetControl, {kBreakOff})}));
}

TEST_F(TelnetCodecTest, ABaudRateHoldingIacIsSentDoubled) {
  server.Say(Agreement());
  server.Heard();
  codec.SetFormat(LineFormat{0x0001FFFF, 8, 0, 1}, false);
  Bytes heard = server.Heard();
  EXPECT_TRUE(Holds(heard, {kIac, kSb, kComPort, kSetBaudRate, 0x00, 0x01, kIac, kIac, kIac, kIac, kIac, kSe}));
}

TEST_F(TelnetCodecTest, RefusedOptionsAreNotAskedAgainAndSettingsReachNothing) {
  codec.SetFormat(LineFormat{}, false);
  server.Say(Join({Verb(kDont, kComPort), Verb(kWont, kBinary), Verb(kDont, kBinary)}));
  // A refusal of what we asked is taken as it is: no answer, so no loop.
  EXPECT_TRUE(server.Heard().empty());
  EXPECT_TRUE(codec.ComPortRefused());
  EXPECT_EQ(codec.Ours(kBinary), OptionState::kRefused);
  EXPECT_EQ(codec.Theirs(kBinary), OptionState::kRefused);
  codec.SetFormat(LineFormat{}, false);
  codec.SetBreak(true);
  EXPECT_TRUE(server.Heard().empty());
}

TEST_F(TelnetCodecTest, UnknownOptionsAreRefusedOnceAndTheirRefusalsLeftUnanswered) {
  server.Say(Join({Verb(kDo, 24), Verb(kWill, 1), Verb(kDont, 31), Verb(kWont, 5), Verb(kWill, kComPort)}));
  EXPECT_EQ(server.Heard(), Join({Verb(kWont, 24), Verb(kDont, 1), Verb(kDont, kComPort)}));
}

TEST_F(TelnetCodecTest, ATurnedOffOptionIsAcknowledged) {
  server.Say(Agreement());
  server.Heard();
  server.Say(Verb(kDont, kBinary));
  EXPECT_EQ(server.Heard(), Verb(kWont, kBinary));
  server.Say(Verb(kDo, kBinary));
  EXPECT_EQ(server.Heard(), Verb(kWill, kBinary));
}

TEST_F(TelnetCodecTest, AnswersThatNeverComeCountAsRefusedAfterTheWait) {
  codec.SetFormat(LineFormat{}, false);
  codec.Tick(1000 + TelnetCodec::kAnswerWaitMs - 1);
  EXPECT_EQ(codec.Ours(kComPort), OptionState::kAsked);
  codec.Tick(1000 + TelnetCodec::kAnswerWaitMs);
  EXPECT_TRUE(codec.ComPortRefused());
  EXPECT_EQ(codec.Theirs(kSuppressGoAhead), OptionState::kRefused);
  // Data passes all the same.
  Bytes data = {'o', 'k'};
  EXPECT_EQ(server.Say(data), data);
  // A late agreement still puts the settings through.
  server.Say(Verb(kDo, kComPort));
  EXPECT_TRUE(Holds(server.Heard(), Sub(kSetBaudRate, {0, 0, 0x25, 0x80})));
}

TEST_F(TelnetCodecTest, EveryByteValuePassesBothWays) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(codec.Send(all.data(), all.size()), 256u);
  Bytes sent = server.Heard();
  ASSERT_EQ(sent.size(), 257u);
  EXPECT_EQ(sent[255], kIac);
  EXPECT_EQ(sent[256], kIac);
  EXPECT_EQ(server.Say(sent), all);
}

TEST_F(TelnetCodecTest, CommandsCutAcrossReadsAreJoined) {
  EXPECT_EQ(server.Say({'a', kIac}), Bytes({'a'}));
  EXPECT_EQ(server.Say({kIac, 'b'}), Bytes({kIac, 'b'}));
  EXPECT_EQ(server.Say({kIac}), Bytes{});
  EXPECT_EQ(server.Say({kDo}), Bytes{});
  EXPECT_EQ(server.Say({24, 'c'}), Bytes({'c'}));
  EXPECT_EQ(server.Heard(), Verb(kWont, 24));
  // A subnegotiation cut at each of its bytes.
  server.Say(Agreement());
  Bytes answer = Join({Sub(kSetControl + kServerOffset, {kDtrOn}), Sub(kNotifyModemState + kServerOffset, {0x30})});
  for (uint8_t byte : answer) EXPECT_TRUE(server.Say({byte}).empty());
  EXPECT_EQ(codec.ModemState(), modem_bit::kCts | modem_bit::kDsr);
}

TEST_F(TelnetCodecTest, ModemStateCountsOnlyFromAServerWhosePortHasModemLines) {
  server.Say(Agreement());
  // ser2net in front of a pty: all lines low, and no answer about DTR or RTS.
  server.Say(Join({Sub(kSetControl + kServerOffset, {kNoFlow}), Sub(kNotifyModemState + kServerOffset, {0x00})}));
  EXPECT_EQ(codec.ModemState(), modem_bit::kCts | modem_bit::kDsr | modem_bit::kDcd);
  server.Say(Sub(kSetControl + kServerOffset, {kRtsOn}));
  EXPECT_EQ(codec.ModemState(), 0);
  server.Say(Sub(kNotifyModemState + kServerOffset, {0xB1}));  // RI off; a delta bit, which is dropped
  EXPECT_EQ(codec.ModemState(), modem_bit::kCts | modem_bit::kDcd | modem_bit::kDsr);
}

TEST_F(TelnetCodecTest, GarbageInsideASubnegotiationIsDropped) {
  server.Say(Agreement());
  server.Say(Sub(kSetControl + kServerOffset, {kDtrOn}));
  server.Heard();
  Bytes overlong = Sub(kNotifyModemState + kServerOffset, Bytes(100, 0x00));
  Bytes after = {'x'};
  EXPECT_EQ(server.Say(Join({overlong, after})), after);
  EXPECT_EQ(codec.ModemState(), modem_bit::kCts | modem_bit::kDsr | modem_bit::kDcd);
  // A command inside a subnegotiation ends it and is obeyed.
  EXPECT_EQ(server.Say({kIac, kSb, kComPort, 107, kIac, kDo, 24, 'y'}), Bytes({'y'}));
  EXPECT_EQ(server.Heard(), Verb(kWont, 24));
}

TEST_F(TelnetCodecTest, AServerThatClosesMidNegotiationIsAskedAfreshOnTheNextConnection) {
  codec.SetFormat(LineFormat{2400, 8, 0, 1}, false);
  codec.SetModemLines(true, true);
  server.Say({kIac, kDo});  // the connection ends here
  codec.Start(5000);
  EXPECT_EQ(server.Heard(), opening);
  // The half command of the old connection is forgotten: this is data.
  EXPECT_EQ(server.Say({kComPort}), Bytes({kComPort}));
  server.Say(Agreement());
  Bytes heard = server.Heard();
  EXPECT_TRUE(Holds(heard, Sub(kSetBaudRate, {0, 0, 0x09, 0x60})));
  EXPECT_TRUE(Holds(heard, Sub(kSetControl, {kDtrOn})));
  EXPECT_TRUE(Holds(heard, Sub(kSetControl, {kRtsOn})));
}

TEST_F(TelnetCodecTest, AFullQueueTakesNoMoreDataButKeepsRoomForCommands) {
  server.Say(Agreement());
  server.Heard();
  Bytes flood(TelnetCodec::kOutputSize, kIac);
  size_t taken = codec.Send(flood.data(), flood.size());
  EXPECT_LT(taken, flood.size() / 2 + 1);
  EXPECT_EQ(codec.Send(flood.data(), 1), 0u);
  codec.SetBreak(true);
  Bytes heard = server.Heard();
  EXPECT_EQ(heard.size(), 2 * taken + Sub(kSetControl, {kBreakOn}).size());
  EXPECT_TRUE(Holds(heard, Sub(kSetControl, {kBreakOn})));
}

// Data a program sends right after its settings (RSSET, then SEND) must
// leave at the new speed: it waits behind settings the server has not yet
// been able to take, however the server answers.
struct HeldDataCase {
  const char* name;
  Bytes answer;               // what the server says, if anything
  uint32_t tick_ms;           // then the codec's clock, from its start
  bool settings_go;           // the settings leave before the data
};

class DataBehindSettings : public TelnetCodecTest, public ::testing::WithParamInterface<HeldDataCase> {};

TEST_P(DataBehindSettings, LeavesOnlyOnceTheServerCouldTakeThem) {
  const HeldDataCase& c = GetParam();
  codec.SetFormat(LineFormat{19200, 8, 0, 1}, false);
  Bytes data = {'A', 'T', kIac, '\r'};
  EXPECT_EQ(codec.Send(data.data(), data.size()), data.size());
  EXPECT_TRUE(server.Heard().empty());
  EXPECT_TRUE(codec.DataHeld());
  EXPECT_EQ(codec.HeldDataDueInMs(1000 + 400), static_cast<int>(TelnetCodec::kAnswerWaitMs - 400));
  server.Say(c.answer);
  codec.Tick(1000 + c.tick_ms);
  Bytes heard = server.Heard();
  Bytes escaped = {'A', 'T', kIac, kIac, '\r'};
  auto data_at = std::search(heard.begin(), heard.end(), escaped.begin(), escaped.end());
  ASSERT_NE(data_at, heard.end()) << "the data was not sent";
  EXPECT_FALSE(codec.DataHeld());
  EXPECT_EQ(codec.HeldDataDueInMs(1000 + c.tick_ms), -1);
  Bytes baud = Sub(kSetBaudRate, {0, 0, 0x4B, 0x00});
  auto baud_at = std::search(heard.begin(), heard.end(), baud.begin(), baud.end());
  if (c.settings_go) {
    EXPECT_LT(baud_at, data_at) << "the data went before the settings";
  } else {
    EXPECT_EQ(baud_at, heard.end());
  }
  // Once through, data goes at once again.
  EXPECT_EQ(codec.Send(data.data(), 2), 2u);
  EXPECT_EQ(server.Heard(), Bytes({'A', 'T'}));
}

INSTANTIATE_TEST_SUITE_P(Answers, DataBehindSettings,
                         ::testing::Values(HeldDataCase{"Agreed", Agreement(), 10, true},
                                           HeldDataCase{"Refused", Verb(kDont, kComPort), 10, false},
                                           HeldDataCase{"NeverAnswered", {}, TelnetCodec::kAnswerWaitMs, false}),
                         [](const ::testing::TestParamInfo<HeldDataCase>& param_info) { return param_info.param.name; });

TEST_F(TelnetCodecTest, DataHeldBehindAFullQueueFollowsInOrder) {
  // The queue full of data (a slow socket) when settings are asked: what
  // is sent after them waits for both, and nothing is reordered.
  Bytes flood(TelnetCodec::kOutputSize, 'x');
  size_t queued = codec.Send(flood.data(), flood.size());
  codec.SetFormat(LineFormat{19200, 8, 0, 1}, false);
  Bytes more(TelnetCodec::kOutputSize, 'y');
  size_t held = codec.Send(more.data(), more.size());
  EXPECT_GT(held, 0u);
  server.Say(Agreement());
  Bytes first = server.Heard();
  EXPECT_EQ(std::count(first.begin(), first.end(), 'x'), static_cast<long>(queued));
  EXPECT_TRUE(Holds(first, Sub(kSetBaudRate, {0, 0, 0x4B, 0x00})));
  EXPECT_EQ(std::count(first.begin(), first.end(), 'y'), 0);
  Bytes second = server.Heard();
  EXPECT_EQ(second, Bytes(held, 'y'));
}

}  // namespace
}  // namespace peliotre
