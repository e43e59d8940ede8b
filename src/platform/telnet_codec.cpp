#include "platform/telnet_codec.h"

#include <algorithm>
#include <cstring>

namespace peliotre {

using namespace telnet;

namespace {

// Room data may not take, so that a command queued behind a flood of data
// still fits.
constexpr size_t kCommandRoom = 128;

uint8_t ParityCode(uint8_t parity) { return parity == 1 ? 2 : parity == 2 ? 3 : 1; }

}  // namespace

int TelnetCodec::SlotOf(uint8_t option) {
  switch (option) {
    case kBinary: return kBinarySlot;
    case kSuppressGoAhead: return kGoAheadSlot;
    case kComPort: return kComPortSlot;
    default: return -1;
  }
}

OptionState TelnetCodec::Ours(uint8_t option) const {
  int slot = SlotOf(option);
  return slot < 0 ? OptionState::kOff : ours_[slot];
}

OptionState TelnetCodec::Theirs(uint8_t option) const {
  int slot = SlotOf(option);
  // The server has no COM-PORT of its own to offer: only our side counts.
  return slot < 0 || slot == kComPortSlot ? OptionState::kOff : theirs_[slot];
}

void TelnetCodec::Start(uint32_t now_ms) {
  phase_ = Phase::kData;
  sub_count_ = 0;
  sub_overflow_ = false;
  output_count_ = 0;
  sent_dtr_ = sent_rts_ = -1;
  // What the last connection was told, this one is told again.
  format_wanted_ = format_set_;
  lines_wanted_ = lines_set_;
  notified_state_ = kLinesOn;
  control_answered_ = false;
  held_count_ = 0;
  held_data_count_ = 0;  // as the output queue: the old connection's
  asked_at_ms_ = now_ms;
  for (int slot = 0; slot < kSlots; ++slot) ours_[slot] = theirs_[slot] = OptionState::kAsked;
  theirs_[kComPortSlot] = OptionState::kOff;
  Queue(kIac, kWill, kBinary);
  Queue(kIac, kDo, kBinary);
  Queue(kIac, kWill, kSuppressGoAhead);
  Queue(kIac, kDo, kSuppressGoAhead);
  Queue(kIac, kWill, kComPort);
}

void TelnetCodec::Tick(uint32_t now_ms) {
  if (now_ms - asked_at_ms_ < kAnswerWaitMs) return;
  for (int slot = 0; slot < kSlots; ++slot) {
    if (ours_[slot] == OptionState::kAsked) ours_[slot] = OptionState::kRefused;
    if (theirs_[slot] == OptionState::kAsked) theirs_[slot] = OptionState::kRefused;
  }
  ReleaseHeldData();
}

int TelnetCodec::HeldDataDueInMs(uint32_t now_ms) const {
  if (!DataHeld()) return -1;
  uint32_t waited = now_ms - asked_at_ms_;
  return waited >= kAnswerWaitMs ? 0 : static_cast<int>(kAnswerWaitMs - waited);
}

bool TelnetCodec::SettingsWaitForAnswer() const {
  return ours_[kComPortSlot] == OptionState::kAsked && (format_wanted_ || lines_wanted_ || held_count_ > 0);
}

void TelnetCodec::ReleaseHeldData() {
  if (held_data_count_ == 0 || SettingsWaitForAnswer()) return;
  size_t free = kOutputSize - kCommandRoom - std::min(output_count_, kOutputSize - kCommandRoom);
  size_t n = std::min(free, held_data_count_);
  std::memcpy(output_ + output_count_, held_data_, n);
  output_count_ += n;
  std::memmove(held_data_, held_data_ + n, held_data_count_ - n);
  held_data_count_ -= n;
}

void TelnetCodec::Queue(uint8_t a, uint8_t b, uint8_t c) {
  if (kOutputSize - output_count_ < 3) return;
  output_[output_count_++] = a;
  output_[output_count_++] = b;
  output_[output_count_++] = c;
}

bool TelnetCodec::QueueSub(uint8_t command, const uint8_t* value, size_t size) {
  // IAC SB COM-PORT command, the value with its IACs doubled, IAC SE.
  if (kOutputSize - output_count_ < 6 + 2 * size) return false;
  uint8_t* out = output_ + output_count_;
  size_t n = 0;
  out[n++] = kIac;
  out[n++] = kSb;
  out[n++] = kComPort;
  out[n++] = command;
  for (size_t i = 0; i < size; ++i) {
    out[n++] = value[i];
    if (value[i] == kIac) out[n++] = kIac;
  }
  out[n++] = kIac;
  out[n++] = kSe;
  output_count_ += n;
  return true;
}

void TelnetCodec::Consume(size_t count) {
  if (count >= output_count_) {
    output_count_ = 0;
  } else {
    std::memmove(output_, output_ + count, output_count_ - count);
    output_count_ -= count;
  }
  ReleaseHeldData();
}

size_t TelnetCodec::Send(const uint8_t* data, size_t size) {
  // Behind settings that wait, or behind data still held from then: in order.
  bool hold = SettingsWaitForAnswer() || held_data_count_ > 0;
  uint8_t* queue = hold ? held_data_ : output_;
  size_t& count = hold ? held_data_count_ : output_count_;
  size_t limit = hold ? sizeof held_data_ : kOutputSize - kCommandRoom;
  size_t taken = 0;
  while (taken < size && count + 2 <= limit) {
    uint8_t byte = data[taken++];
    queue[count++] = byte;
    if (byte == kIac) queue[count++] = kIac;
  }
  return taken;
}

void TelnetCodec::SetFormat(const LineFormat& format, bool hardware_flow) {
  format_ = format;
  hardware_flow_ = hardware_flow;
  format_wanted_ = format_set_ = true;
  if (ComPortOn()) SendPortState();
}

void TelnetCodec::SetModemLines(bool dtr, bool rts) {
  dtr_ = dtr;
  rts_ = rts;
  lines_wanted_ = lines_set_ = true;
  if (ComPortOn()) SendPortState();
}

void TelnetCodec::SetBreak(bool on) {
  uint8_t control = on ? kBreakOn : kBreakOff;
  if (ComPortOn()) {
    SendControl(control);
  } else if (ours_[kComPortSlot] == OptionState::kAsked && held_count_ < sizeof held_) {
    // Asked while the server has not answered yet (a program's first
    // command): it goes once the option is on.
    held_[held_count_++] = control;
  }
}

void TelnetCodec::SendPortState() {
  if (format_wanted_) {
    uint8_t baud[4] = {static_cast<uint8_t>(format_.baud >> 24), static_cast<uint8_t>(format_.baud >> 16),
                       static_cast<uint8_t>(format_.baud >> 8), static_cast<uint8_t>(format_.baud)};
    uint8_t size = format_.data_bits, parity = ParityCode(format_.parity), stop = format_.stop_bits;
    QueueSub(kSetBaudRate, baud, sizeof baud);
    QueueSub(kSetDataSize, &size, 1);
    QueueSub(kSetParity, &parity, 1);
    QueueSub(kSetStopSize, &stop, 1);
    // XON/XOFF stays ours, as on a local port: the server passes the bytes.
    SendControl(hardware_flow_ ? kHardwareFlow : kNoFlow);
    format_wanted_ = false;
  }
  if (lines_wanted_) {
    // With hardware flow the server owns RTS.
    if (sent_dtr_ != dtr_) SendControl(dtr_ ? kDtrOn : kDtrOff);
    if (sent_rts_ != rts_ && !hardware_flow_) SendControl(rts_ ? kRtsOn : kRtsOff);
    sent_dtr_ = dtr_;
    sent_rts_ = rts_;
    lines_wanted_ = false;
  }
}

void TelnetCodec::OnVerb(uint8_t verb, uint8_t option) {
  int slot = SlotOf(option);
  bool asks_us = verb == kDo || verb == kDont;
  bool yes = verb == kDo || verb == kWill;
  // Options we do not know: refused, and nothing said to a refusal (so two
  // sides never answer each other for ever).
  if (slot < 0 || (!asks_us && slot == kComPortSlot)) {
    if (yes) Queue(kIac, asks_us ? kWont : kDont, option);
    return;
  }
  OptionState& state = asks_us ? ours_[slot] : theirs_[slot];
  if (yes) {
    // An answer to our question needs none back; an offer or a request does.
    if (state != OptionState::kAsked && state != OptionState::kOn) Queue(kIac, asks_us ? kWill : kDo, option);
    bool was_on = state == OptionState::kOn;
    state = OptionState::kOn;
    if (slot == kComPortSlot && !was_on) {
      uint8_t mask = 0;
      QueueSub(kSetLineStateMask, &mask, 1);
      mask = 0xF0;  // CTS, DSR, RI and DCD, not their deltas
      QueueSub(kSetModemStateMask, &mask, 1);
      SendPortState();
      for (size_t k = 0; k < held_count_; ++k) SendControl(held_[k]);
      held_count_ = 0;
    }
  } else {
    if (state == OptionState::kOn) Queue(kIac, asks_us ? kWont : kDont, option);
    state = OptionState::kRefused;
  }
  ReleaseHeldData();
}

void TelnetCodec::OnSubnegotiation() {
  if (sub_overflow_ || sub_count_ < 3 || sub_[0] != kComPort) return;
  if (sub_[1] == kNotifyModemState + kServerOffset) {
    notified_state_ = static_cast<uint8_t>(sub_[2] & 0xF0);
  } else if (sub_[1] == kSetControl + kServerOffset && sub_[2] >= kDtrOn && sub_[2] <= kRtsOff) {
    // An answer about DTR or RTS: the far port has modem lines.
    control_answered_ = true;
  }
  // The other answers echo what was set; the settings shown are ours.
}

size_t TelnetCodec::Receive(uint8_t* bytes, size_t size) {
  size_t data = 0;
  for (size_t i = 0; i < size; ++i) {
    uint8_t byte = bytes[i];
    switch (phase_) {
      case Phase::kData:
        if (byte == kIac) {
          phase_ = Phase::kIac;
        } else {
          bytes[data++] = byte;
        }
        break;
      case Phase::kIac:
        phase_ = Phase::kData;
        if (byte == kIac) {
          bytes[data++] = kIac;
        } else if (byte >= kWill) {
          verb_ = byte;
          phase_ = Phase::kVerb;
        } else if (byte == kSb) {
          sub_count_ = 0;
          sub_overflow_ = false;
          phase_ = Phase::kSub;
        }
        // Other commands (NOP, go-ahead, a stray SE) carry nothing for a serial line.
        break;
      case Phase::kVerb:
        phase_ = Phase::kData;
        OnVerb(verb_, byte);
        break;
      case Phase::kSub:
      case Phase::kSubIac:
        if (phase_ == Phase::kSub && byte == kIac) {
          phase_ = Phase::kSubIac;
          break;
        }
        if (phase_ == Phase::kSubIac && byte != kIac) {
          // IAC SE ends it; any other command ends it too, and is itself obeyed.
          OnSubnegotiation();
          phase_ = Phase::kData;
          if (byte != kSe) {
            phase_ = Phase::kIac;
            --i;
          }
          break;
        }
        phase_ = Phase::kSub;
        if (sub_count_ < kSubSize) {
          sub_[sub_count_++] = byte;
        } else {
          sub_overflow_ = true;
        }
        break;
    }
  }
  return data;
}

}  // namespace peliotre
