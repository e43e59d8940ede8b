#pragma once
// The Telnet side of a network serial port (RFC 854 with the COM-PORT
// option of RFC 2217): option negotiation, IAC doubling, and the commands
// that carry line settings, modem lines and break to the far port. No I/O:
// the device hands it what the server sent and sends what it queued, so a
// test can play the server byte by byte.
#include <cstddef>
#include <cstdint>

#include "platform/serial_device.h"

namespace peliotre {

namespace telnet {
inline constexpr uint8_t kIac = 255;
inline constexpr uint8_t kDont = 254;
inline constexpr uint8_t kDo = 253;
inline constexpr uint8_t kWont = 252;
inline constexpr uint8_t kWill = 251;
inline constexpr uint8_t kSb = 250;
inline constexpr uint8_t kSe = 240;
inline constexpr uint8_t kBinary = 0;
inline constexpr uint8_t kSuppressGoAhead = 3;
inline constexpr uint8_t kComPort = 44;
// COM-PORT commands from the client; the server answers with each plus 100.
inline constexpr uint8_t kSetBaudRate = 1;
inline constexpr uint8_t kSetDataSize = 2;
inline constexpr uint8_t kSetParity = 3;
inline constexpr uint8_t kSetStopSize = 4;
inline constexpr uint8_t kSetControl = 5;
inline constexpr uint8_t kNotifyModemState = 7;
inline constexpr uint8_t kSetLineStateMask = 10;
inline constexpr uint8_t kSetModemStateMask = 11;
inline constexpr uint8_t kServerOffset = 100;
// SET-CONTROL values.
inline constexpr uint8_t kNoFlow = 1;
inline constexpr uint8_t kHardwareFlow = 3;
inline constexpr uint8_t kBreakOn = 5;
inline constexpr uint8_t kBreakOff = 6;
inline constexpr uint8_t kDtrOn = 8;
inline constexpr uint8_t kDtrOff = 9;
inline constexpr uint8_t kRtsOn = 11;
inline constexpr uint8_t kRtsOff = 12;
}  // namespace telnet

// Where one side of an option stands.
enum class OptionState : uint8_t { kOff, kAsked, kOn, kRefused };

class TelnetCodec {
 public:
  // How long an asked option may go unanswered before it counts as refused.
  static constexpr uint32_t kAnswerWaitMs = 1000;
  static constexpr size_t kOutputSize = 8192;

  // A new connection: forgets the last one and asks for BINARY both ways,
  // suppressed go-ahead and COM-PORT-OPTION.
  void Start(uint32_t now_ms);

  // What the server sent, decoded in place: returns the data bytes left at
  // the start of bytes. Answers to the server are queued.
  size_t Receive(uint8_t* bytes, size_t size);
  // Escapes data into the output queue; returns the data bytes taken (fewer
  // when the queue is full). Data sent while settings wait for the server's
  // answer to COM-PORT-OPTION is held behind them, so that it leaves at the
  // speed and format it was sent for; it goes once the option is agreed or
  // refused, or the answer's wait is over.
  size_t Send(const uint8_t* data, size_t size);
  // Gives up on options that were asked and never answered.
  void Tick(uint32_t now_ms);
  // Whether data waits behind settings, and how many milliseconds from
  // now_ms until Tick sends it in any case (-1: none waits).
  bool DataHeld() const { return held_data_count_ > 0; }
  size_t HeldDataCount() const { return held_data_count_; }  // escaped bytes
  int HeldDataDueInMs(uint32_t now_ms) const;

  // Port commands: sent once COM-PORT-OPTION is agreed, and kept till then
  // (a break only while the option is still asked: refused, it reaches nothing).
  void SetFormat(const LineFormat& format, bool hardware_flow);
  void SetModemLines(bool dtr, bool rts);
  void SetBreak(bool on);

  // The output queue: what is to be sent to the server, in order.
  const uint8_t* Output() const { return output_; }
  size_t OutputCount() const { return output_count_; }
  void Consume(size_t count);

  // modem_bit values as the server reports them, once it has shown that its
  // port has modem lines by answering a SET-CONTROL for DTR or RTS; until
  // then (a server in front of a pty never answers those) CTS, DSR and DCD
  // on, as for any device without modem lines.
  uint8_t ModemState() const { return control_answered_ ? notified_state_ : kLinesOn; }
  bool ComPortOn() const { return ours_[kComPortSlot] == OptionState::kOn; }
  // The server refused COM-PORT-OPTION, or never answered: settings reach nothing.
  bool ComPortRefused() const { return ours_[kComPortSlot] == OptionState::kRefused; }
  OptionState Ours(uint8_t option) const;
  OptionState Theirs(uint8_t option) const;

 private:
  static constexpr int kBinarySlot = 0, kGoAheadSlot = 1, kComPortSlot = 2, kSlots = 3;
  static constexpr size_t kSubSize = 16;
  enum class Phase : uint8_t { kData, kIac, kVerb, kSub, kSubIac };

  static int SlotOf(uint8_t option);
  void OnVerb(uint8_t verb, uint8_t option);
  void OnSubnegotiation();
  void Queue(uint8_t a, uint8_t b, uint8_t c);
  bool QueueSub(uint8_t command, const uint8_t* value, size_t size);
  void SendPortState();
  // Settings or a break wait for the server's answer to COM-PORT-OPTION.
  bool SettingsWaitForAnswer() const;
  void ReleaseHeldData();
  void SendControl(uint8_t value) { QueueSub(telnet::kSetControl, &value, 1); }

  Phase phase_ = Phase::kData;
  uint8_t verb_ = 0;
  uint8_t sub_[kSubSize]{};
  size_t sub_count_ = 0;
  bool sub_overflow_ = false;
  OptionState ours_[kSlots]{};
  OptionState theirs_[kSlots]{};
  uint32_t asked_at_ms_ = 0;
  static constexpr uint8_t kLinesOn = modem_bit::kCts | modem_bit::kDsr | modem_bit::kDcd;
  uint8_t notified_state_ = kLinesOn;
  bool control_answered_ = false;

  // The port's wanted state, sent once COM-PORT is on.
  LineFormat format_{};
  bool hardware_flow_ = false;
  bool format_set_ = false, format_wanted_ = false;
  bool dtr_ = false, rts_ = false, lines_set_ = false, lines_wanted_ = false;
  int8_t sent_dtr_ = -1, sent_rts_ = -1;  // -1 not sent on this connection
  uint8_t held_[4]{};  // break controls asked before the server answered
  size_t held_count_ = 0;

  uint8_t output_[kOutputSize]{};
  size_t output_count_ = 0;
  // Data sent behind settings still waiting for an answer, escaped.
  uint8_t held_data_[kOutputSize / 2]{};
  size_t held_data_count_ = 0;
};

}  // namespace peliotre
