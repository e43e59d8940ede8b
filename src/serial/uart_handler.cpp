// The emulated UART of a port and its interrupt handler: one round takes
// what the device received into the ring and hands the ring to the device;
// a device that goes away is closed and opened again. Also the main loop's
// hand-over to the handler and the I/O thread that runs the rounds.
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "serial/uart.h"
#include "serial/uart_internal.h"

namespace peliotre {

namespace {

void Signal(int fd) {
  if (fd < 0) return;
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(fd, &one, sizeof one);
}

void Drain(int fd) {
  uint64_t value;
  [[maybe_unused]] ssize_t n = read(fd, &value, sizeof value);
}

// --- The handler, run with the service lock held. ---

// The most one write hands the device.
uint16_t FifoLimit(SerialDevice& device) { return std::min(device.TransmitBurst(), kLargestBurst); }

struct Round {
  SerialPort& port;
  uint16_t fifo_limit = FifoLimit(*port.device);
  uint8_t modem_status = 0;
  bool device_busy = false;
  // Bytes stored this round; the count is raised once, at the end.
  uint16_t base_count = 0;
  uint16_t stored = 0;
};

// Receive part of one interrupt: the byte is consumed by XON/XOFF or stored.
void ReceiveStep(Round& r, uint8_t byte) {
  SerialChannel& ch = r.port.channel;
  FlowMode mode = ch.flow_mode;
  if (mode == FlowMode::kXonXoff && (byte == kXoff || byte == kXon)) {
    ch.transmit_enabled = byte == kXon;
    return;
  }
  // At least what the ring holds: the main loop may have taken some meanwhile.
  uint16_t count = static_cast<uint16_t>(r.base_count + r.stored);
  if (count < kReceiveRingSize) {
    ch.receive_ring[ch.receive_head] = byte;
    ch.receive_head = static_cast<uint16_t>((ch.receive_head + 1) % kReceiveRingSize);
    ++r.stored;
    ++count;
  }
  if (count > kThrottleAbove && mode != FlowMode::kNone && !ch.receive_throttled) {
    // The request to the peer comes first, so that the main loop, once it
    // sees the throttle, always finds something to undo.
    if (mode == FlowMode::kXonXoff) ch.send_xoff_pending = true;
    if (mode == FlowMode::kRtsCts) WriteModemLines(r.port, modem_control::kThrottled);
    ch.receive_throttled = true;
  }
}

// The receive parts of a run of interrupts outside XON/XOFF mode: the
// bytes that fit stored in the ring (the rest dropped, as one at a time
// would), and the throttle raised as the byte that passed its mark would.
void StoreRun(Round& r, const uint8_t* bytes, uint16_t n) {
  SerialChannel& ch = r.port.channel;
  uint16_t count = static_cast<uint16_t>(r.base_count + r.stored);
  uint16_t k = std::min<uint16_t>(n, static_cast<uint16_t>(kReceiveRingSize - count));
  uint16_t first = std::min<uint16_t>(k, static_cast<uint16_t>(kReceiveRingSize - ch.receive_head));
  std::memcpy(ch.receive_ring + ch.receive_head, bytes, first);
  std::memcpy(ch.receive_ring, bytes + first, k - first);
  ch.receive_head = static_cast<uint16_t>((ch.receive_head + k) % kReceiveRingSize);
  r.stored = static_cast<uint16_t>(r.stored + k);
  count = static_cast<uint16_t>(count + k);
  if (n > 0 && count > kThrottleAbove && ch.flow_mode == FlowMode::kRtsCts && !ch.receive_throttled) {
    WriteModemLines(r.port, modem_control::kThrottled);
    ch.receive_throttled = true;
  }
}

// The byte the transmitter takes next, or false when it takes none. Our own
// XON or XOFF goes out even while the peer holds us: held data must not keep
// our throttle request back, or two sides that throttle each other would
// wait for ever.
bool NextTransmitByte(SerialChannel& ch, uint8_t* byte) {
  if (ch.send_xon_pending.load(std::memory_order_relaxed) && ch.send_xon_pending.exchange(false)) {
    *byte = kXon;
    return true;
  }
  if (ch.send_xoff_pending.load(std::memory_order_relaxed) && ch.send_xoff_pending.exchange(false)) {
    *byte = kXoff;
    return true;
  }
  if (!ch.transmit_enabled || ch.transmit_count == 0) return false;
  *byte = ch.transmit_ring[ch.transmit_tail];
  ch.transmit_tail = static_cast<uint16_t>((ch.transmit_tail + 1) % kTransmitRingSize);
  --ch.transmit_count;
  return true;
}

// Transmitter part of one interrupt: at most one byte to the FIFO; the
// interrupt-enable choice at the end says whether to come back at once.
void TransmitStep(Round& r) {
  SerialPort& p = r.port;
  SerialChannel& ch = p.channel;
  TransmitterState state = TransmitterState::kSentOrIdle;
  if (!(r.modem_status & modem_bit::kCts)) {
    state = TransmitterState::kCtsLow;  // transmission always waits for CTS, whatever the flow mode
  } else if (r.device_busy || p.fifo_count >= r.fifo_limit) {
    state = TransmitterState::kBusy;
  }
  if (p.transmitter_state.load(std::memory_order_relaxed) != state) p.transmitter_state = state;
  if (state == TransmitterState::kSentOrIdle) {
    uint8_t byte;
    bool sends = NextTransmitByte(ch, &byte);
    // A free transmitter ends the wait even with nothing to send, so that
    // the next time CTS drops the limit counts from 0; only the peer's XOFF
    // hold leaves the count as it was.
    if (sends || ch.transmit_enabled) ch.cts_wait_counter = 0;
    if (!sends) {
      p.interrupt_enable = InterruptEnable::kReceive;
      return;
    }
    p.fifo[p.fifo_count++] = byte;
  }
  if (ch.transmit_count == 0) {
    p.interrupt_enable = InterruptEnable::kReceive;
  } else if (state == TransmitterState::kSentOrIdle) {
    p.interrupt_enable = InterruptEnable::kReceiveAndTransmit;
  } else if (++ch.cts_wait_counter > kCtsWaitLimit) {
    ch.cts_wait_counter = 0;
    p.stopped = true;
    if (p.status_word) p.status_word->fetch_or(p.stopped_bit);
    p.interrupt_enable = InterruptEnable::kNone;
  } else {
    p.interrupt_enable =
        state == TransmitterState::kBusy ? InterruptEnable::kReceiveAndTransmit : InterruptEnable::kReceive;
  }
}

// One interrupt of the UART: a received byte (or none), then the transmitter.
void Interrupt(Round& r, const uint8_t* received) {
  r.port.interrupt_enable = InterruptEnable::kNone;
  if (r.port.stopped) return;
  if (received) ReceiveStep(r, *received);
  TransmitStep(r);
}

// Whether the transmitter part of an interrupt has anything to decide: a
// byte queued, or an XON or XOFF of our own.
bool SomethingToSend(const SerialChannel& ch) {
  return ch.transmit_count.load(std::memory_order_relaxed) != 0 ||
         ch.send_xon_pending.load(std::memory_order_relaxed) || ch.send_xoff_pending.load(std::memory_order_relaxed);
}

// What the transmitter parts of a run of interrupts come to when none of
// them found anything to send: the state the last one found, and the CTS
// wait count started again if any found the line free and the peer not
// holding us.
void IdleTransmitSteps(Round& r, bool enabled_seen) {
  SerialPort& p = r.port;
  TransmitterState state = TransmitterState::kSentOrIdle;
  if (!(r.modem_status & modem_bit::kCts)) {
    state = TransmitterState::kCtsLow;
  } else if (r.device_busy || p.fifo_count >= r.fifo_limit) {
    state = TransmitterState::kBusy;
  }
  if (p.transmitter_state.load(std::memory_order_relaxed) != state) p.transmitter_state = state;
  if (state == TransmitterState::kSentOrIdle && enabled_seen) p.channel.cts_wait_counter = 0;
  p.interrupt_enable = InterruptEnable::kReceive;
}

// The received bytes of a round, each one interrupt. While nothing waits to
// be sent, the transmitter part of each interrupt would only find itself
// idle: the receive parts run alone and the finding is made once for the
// run, with the outcome the separate interrupts would have had.
void HandleReceived(Round& r, const uint8_t* bytes, uint16_t n) {
  SerialPort& p = r.port;
  SerialChannel& ch = p.channel;
  uint16_t i = 0;
  while (i < n && !p.stopped) {
    if (p.byte_at_a_time || SomethingToSend(ch)) {
      Interrupt(r, &bytes[i++]);
      continue;
    }
    p.interrupt_enable = InterruptEnable::kNone;
    if (ch.flow_mode != FlowMode::kXonXoff) {
      // No byte is a flow byte and none asks for the transmitter but the
      // throttle's RTS, which is no byte: the run goes into the ring at once.
      StoreRun(r, bytes + i, static_cast<uint16_t>(n - i));
      i = n;
      IdleTransmitSteps(r, ch.transmit_enabled.load(std::memory_order_relaxed));
      break;
    }
    bool enabled_seen = false;
    bool wants_transmitter = false;
    while (i < n) {
      ReceiveStep(r, bytes[i++]);
      // The byte that asks the peer to stop needs this very interrupt's
      // transmitter part.
      if (SomethingToSend(ch)) {
        wants_transmitter = true;
        break;
      }
      enabled_seen = enabled_seen || ch.transmit_enabled.load(std::memory_order_relaxed);
    }
    if (enabled_seen || !wants_transmitter) IdleTransmitSteps(r, enabled_seen);
    if (wants_transmitter) TransmitStep(r);
  }
}

// Transmitter interrupts while the transmitter wants more and the FIFO has
// room. Bytes that need no decision (the line free, no XON/XOFF to send, the
// peer not holding us) move as one copy; the last one of a run goes through
// the interrupt, which decides what comes after it.
void TransmitRun(Round& r) {
  SerialPort& p = r.port;
  SerialChannel& ch = p.channel;
  while (p.interrupt_enable == InterruptEnable::kReceiveAndTransmit &&
         p.transmitter_state == TransmitterState::kSentOrIdle && p.fifo_count < r.fifo_limit) {
    bool plain = !p.stopped && (r.modem_status & modem_bit::kCts) && !r.device_busy && ch.transmit_enabled &&
                 !ch.send_xon_pending.load(std::memory_order_relaxed) &&
                 !ch.send_xoff_pending.load(std::memory_order_relaxed);
    uint16_t run = std::min<uint16_t>(ch.transmit_count, static_cast<uint16_t>(r.fifo_limit - p.fifo_count));
    if (plain && run > 1) {
      --run;
      for (uint16_t i = 0; i < run; ++i) {
        p.fifo[p.fifo_count++] = ch.transmit_ring[ch.transmit_tail];
        ch.transmit_tail = static_cast<uint16_t>((ch.transmit_tail + 1) % kTransmitRingSize);
      }
      ch.transmit_count -= run;
      ch.cts_wait_counter = 0;
    }
    Interrupt(r, nullptr);
  }
}

void MarkDeviceLost(SerialPort& p) {
  p.device->Close();
  p.device_lost = true;
  p.fifo_count = 0;
  p.notice = LineNotice::kGone;
}

bool TryReopen(SerialPort& p) {
  if (!p.device_lost || !p.device->CanReopen()) return false;
  if (p.device->Open() != 0) return false;
  p.device->Configure(FormatOf(p.applied));
  WriteModemLines(p, p.modem_control);
  p.device_lost = false;
  p.notice = LineNotice::kBack;
  p.device->TakeRemark();  // said the first time
  EnableRs485(p);
  return true;
}

uint64_t SteadyMicros() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

bool InRun(const SerialPort& p, uint64_t now) { return p.last_input_us != 0 && now - p.last_input_us < kRunGapUs; }

// Whether the line streams slowly: a run long enough to gather goes on,
// at less than a byte each kSlowByteUs.
bool SlowStream(const SerialPort& p, uint64_t now) {
  return p.run_bytes >= kGatherAfter && InRun(p, now) && now - p.run_start_us > p.run_bytes * kSlowByteUs;
}

// A read that took n of the asked bytes: the run goes on or starts, and
// while a slow stream's read found the device empty, its next bytes are
// gathered for a moment.
void NoteInput(SerialPort& p, long n, size_t asked) {
  if (n <= 0) return;
  uint64_t now = SteadyMicros();
  if (!InRun(p, now)) {
    p.run_bytes = 0;
    p.run_start_us = now;
    p.run_first_read = static_cast<uint32_t>(n);
  }
  p.run_bytes += static_cast<uint32_t>(n);
  p.last_input_us = p.input_seen_us = now;
  bool gather = static_cast<size_t>(n) < asked && SlowStream(p, now);
  p.gather_until_us = gather ? now + kGatherMs * 1000 : 0;
}

// After a read that found the device empty, while the main loop waits for
// the rest of a block that comes slowly: the thread reads again just before
// the rest should be there at the pace the run's bytes came, at most
// kBlockRestGatherMs later, so that a block comes in a few reads instead of
// in every piece a slow line hands over.
void GatherBlockRest(SerialPort& p, long n, size_t asked) {
  if (n <= 0 || static_cast<size_t>(n) >= asked || p.gather_until_us != 0) return;
  uint32_t wanted = p.wake_at_count.load(std::memory_order_relaxed);
  uint32_t stored = p.channel.receive_count.load(std::memory_order_relaxed);
  if (wanted <= 1 || stored >= wanted) return;
  uint64_t now = SteadyMicros();
  uint64_t paced = p.run_bytes - p.run_first_read;  // the bytes that came while the run's clock ran
  uint64_t elapsed = now - p.run_start_us;
  if (paced == 0 || elapsed <= paced * kSlowByteUs) return;  // no pace known yet, or a fast line
  // A millisecond early: a late read would hold the whole block back, an
  // early one costs a read of the last few bytes as they come.
  uint64_t rest_us = (wanted - stored) * elapsed / paced;
  if (rest_us <= kBlockRestEarlyUs) return;
  p.gather_until_us = now + std::min<uint64_t>(rest_us - kBlockRestEarlyUs, kBlockRestGatherMs * 1000);
}

// Bytes went to the device: what comes next answers them, a new run (an
// exchange of blocks and answers is never gathered). true: the thread was
// gathering, and must look at the device again.
bool EndRun(SerialPort& p) {
  bool gathering = p.gather_until_us != 0;
  p.run_bytes = 0;
  p.last_input_us = 0;  // the answer's first byte starts the run and its clock
  p.gather_until_us = 0;
  return gathering;
}

// How many microseconds the thread still leaves gathered bytes in the
// device (to the microsecond: a block's rest is read as it completes); 0:
// it reads them now.
int64_t GatherWaitUs(const SerialPort& p) {
  if (p.gather_until_us == 0) return 0;
  uint64_t now = SteadyMicros();
  if (now >= p.gather_until_us) return 0;
  return static_cast<int64_t>(p.gather_until_us - now);
}

// Hands the FIFO to the device. false: the device went away.
bool FlushFifo(SerialPort& p) {
  if (p.fifo_count == 0) return true;
  long n = p.device->Write(p.fifo, p.fifo_count);
  if (n < 0) return false;
  if (n > 0) EndRun(p);
  std::memmove(p.fifo, p.fifo + n, p.fifo_count - static_cast<size_t>(n));
  p.fifo_count = static_cast<uint16_t>(p.fifo_count - n);
  return true;
}

// Whether the ring holds what the main loop waits for (WakeOnReceivedCount).
bool StoredEnough(const SerialPort& p) {
  return p.channel.receive_count.load(std::memory_order_relaxed) >= p.wake_at_count.load(std::memory_order_relaxed);
}

// One round: what the UART received since the last round, each byte an
// interrupt of its own, then transmitter interrupts while the transmitter
// wants more and can take it. Returns true when bytes were stored or the
// port has news for the main loop.
bool ServiceRoundLocked(SerialPort& p, bool hang_up) {
  if (!p.present || p.masked) return false;
  SerialDevice& device = *p.device;
  if (!device.IsOpen() && !TryReopen(p)) return false;
  bool news = p.notice != LineNotice::kNone;
  if (p.modem_control_changed.exchange(false)) WriteModemLines(p, p.modem_control);
  if (p.stopped) return news;
  if (!FlushFifo(p)) {
    MarkDeviceLost(p);
    return true;
  }
  Round r{p};
  r.modem_status = device.ModemStatus();
  r.device_busy = device.OutputBusy();

  // No more than the ring has room for: the rest stays in the device, so a
  // full ring makes the peer wait, and at exit what was read is all in the
  // ring.
  uint8_t chunk[kReadChunk];
  r.base_count = p.channel.receive_count;
  size_t room = kReceiveRingSize - r.base_count;
  long n = room > 0 ? device.Read(chunk, std::min(room, kReadChunk)) : 0;
  if (n < 0 || (hang_up && n == 0)) {
    MarkDeviceLost(p);
    return true;
  }
  NoteInput(p, n, std::min(room, kReadChunk));
  uint16_t taken = static_cast<uint16_t>(n);
  HandleReceived(r, chunk, taken);
  TakeRemark(p);
  if (r.stored) p.channel.receive_count += r.stored;
  GatherBlockRest(p, n, std::min(room, kReadChunk));
  if (p.transmit_requested.exchange(false) || taken == 0) Interrupt(r, nullptr);
  TransmitRun(r);
  if (!FlushFifo(p)) {
    MarkDeviceLost(p);
    return true;
  }
  uint16_t wanted = p.room_wanted.load(std::memory_order_relaxed);
  bool has_room = wanted != 0 && HasTransmitRoom(p.channel, wanted) && p.room_wanted.exchange(0) != 0;
  return (r.stored > 0 && StoredEnough(p)) || news || has_room;
}

bool ServiceRound(SerialPort& p, bool hang_up) {
  std::lock_guard<std::mutex> lock(p.service_lock);
  return ServiceRoundLocked(p, hang_up);
}

}  // namespace

void Wake(SerialPort& p) {
  if (!p.present) return;
  if (p.served_by_caller) {
    ServiceRound(p, false);
  } else {
    Signal(p.wake_fd);
  }
}

namespace {

// A byte the main loop queued goes to the device from the main loop itself
// when the line can take it and the I/O thread is not in a round: waking the
// thread for it would cost the typed key a hop. false: the thread is needed
// (it holds the lock, CTS is low, the device is busy or took only a part).
bool TransmitNow(SerialPort& p) {
  std::unique_lock<std::mutex> lock(p.service_lock, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  SerialDevice& device = *p.device;
  // Devices without a descriptor are read by the thread only when it is woken.
  if (!p.present || p.masked || p.stopped || !device.IsOpen() || device.Fd() < 0) return false;
  if (p.fifo_count != 0 || p.channel.transmit_count == 0) return p.channel.transmit_count == 0 && p.fifo_count == 0;
  Round r{p};
  r.modem_status = device.ModemStatus();
  r.device_busy = device.OutputBusy();
  if (!(r.modem_status & modem_bit::kCts) || r.device_busy) return false;
  r.base_count = p.channel.receive_count;
  Interrupt(r, nullptr);
  TransmitRun(r);
  long n = device.Write(p.fifo, p.fifo_count);
  if (n <= 0) return false;  // the thread retries, or finds the device gone
  if (EndRun(p)) Signal(p.wake_fd);
  std::memmove(p.fifo, p.fifo + n, p.fifo_count - static_cast<size_t>(n));
  p.fifo_count = static_cast<uint16_t>(p.fifo_count - n);
  return p.fifo_count == 0 && p.channel.transmit_count == 0;
}

}  // namespace

void WakeTransmitter(SerialPort& p) {
  if (!p.present) return;
  if (p.served_by_caller || !TransmitNow(p)) Wake(p);
}

namespace {

// Whether the thread leaves what arrives in the device for now, so that its
// next read takes a whole burst: while the main loop works through a
// backlog of the ring, up to 2 ms at a time; not while it waits for more
// (WakeOnReceivedCount). A main loop that took nothing
// since the last look (a dialog open, the port not served) holds nothing
// up: the thread reads as before, and the throttle asks the peer to stop.
bool PutOffRead(SerialPort& p, uint16_t count) {
  if (count < kReadAgainBelow || count < p.wake_at_count.load(std::memory_order_relaxed)) {
    p.read_put_off_at = 0;
    return false;
  }
  if (p.read_put_off_at != 0 && count >= p.read_put_off_at) return false;
  p.read_put_off_at = count;
  return true;
}

void Sooner(int64_t* timeout_us, int64_t us) {
  if (*timeout_us < 0 || us < *timeout_us) *timeout_us = us;
}

// How long the thread's poll waits, in microseconds (-1: until an event),
// and for what on the device.
int64_t PollTimeoutUs(SerialPort& p, pollfd* device_poll) {
  SerialDevice& device = *p.device;
  device_poll->fd = -1;
  device_poll->events = 0;
  if (p.masked) return -1;
  if (!device.IsOpen()) return p.device_lost && device.CanReopen() ? 500'000 : -1;
  if (p.stopped) return -1;
  short events = 0;
  int64_t timeout = -1;
  uint16_t count = p.channel.receive_count;
  if (count >= kReceiveRingSize) {
    p.receive_stalled = true;  // the main loop wakes us once it has taken some
  } else if (PutOffRead(p, count)) {
    p.receive_stalled = true;
    timeout = 2'000;
  } else if (int64_t gather = GatherWaitUs(p); gather > 0) {
    timeout = gather;
  } else {
    events |= POLLIN;
  }
  if (p.fifo_count > 0) events |= POLLOUT;
  TransmitterState state = p.transmitter_state;
  if (p.channel.transmit_count > 0 && state != TransmitterState::kSentOrIdle) {
    // CTS low: look at the line again soon, as the PC's main loop kicked the
    // transmitter every turn. Busy with its own queue: the device drains at
    // the line speed. Busy with bytes it refused: POLLOUT says when it takes
    // more (a full pty would refuse every look of a 1 ms poll), and a look
    // every kRefusedLookMs bounds what a wake-up that never comes costs.
    bool refused = state == TransmitterState::kBusy && p.fifo_count > 0 && device.Fd() >= 0;
    Sooner(&timeout, (refused ? kRefusedLookMs : 1) * 1000);
    p.transmit_requested = true;
  }
  if (int due_ms = device.RoundDueInMs(); due_ms >= 0) Sooner(&timeout, int64_t{due_ms} * 1000);
  if (device.Fd() >= 0) {
    device_poll->fd = device.Fd();
    device_poll->events = events;
  } else if ((events & POLLIN) && device.InputWaiting()) {
    timeout = 0;
  }
  if (p.interrupt_enable == InterruptEnable::kReceiveAndTransmit && state == TransmitterState::kSentOrIdle &&
      p.fifo_count < FifoLimit(device))
    timeout = 0;
  return timeout;
}

// The longest a stand-down look waits: what arrives meanwhile stays in the
// kernel, whose buffers of a serial line hold kStandDownHeldBytes (about 10
// bits a byte at the line's rate); a pty makes its writer wait in any case.
int LongestLookMs(const SerialPort& p) {
  uint64_t baud = std::max<uint32_t>(FormatOf(p.applied).baud, 1);
  uint64_t ms = uint64_t{kStandDownHeldBytes} * 10 * 1000 / baud;
  return static_cast<int>(std::clamp<uint64_t>(ms, kStandDownLookMs, kStandDownLongestLookMs));
}

// While the main loop's sleep reads the line itself, the thread leaves the
// device alone (no wake-up of its own for each input): it looks now and
// then, less often the longer it stands down, and takes the line back once
// the main loop is busy at a look, a wake-up asks for a round (a sleep that
// no longer watches the line sends one), or the line went quiet.
void StandDownLooks(SerialPort& p, uint32_t lent_reads_before) {
  // standing_down is set before this look at input_lent, which the main
  // loop clears before it looks at standing_down: one sees the other. A
  // main loop that read the line while the thread slept is handling what it
  // read, and sleeps on the line again (or sends a wake-up, see
  // LendPortsToIdleWait).
  if (!p.input_lent.load() && p.lent_reads.load() == lent_reads_before) return;
  int look_ms = kStandDownLookMs;
  while (p.running) {
    pollfd wake{p.wake_fd, POLLIN, 0};
    if (poll(&wake, 1, look_ms) > 0) {
      Drain(p.wake_fd);
      return;
    }
    if (!p.input_lent.load()) return;
    std::lock_guard<std::mutex> lock(p.service_lock);  // the main loop's rounds note the input
    if (SteadyMicros() - p.input_seen_us >= uint64_t{kStandDownQuietMs} * 1000) return;
    look_ms = std::min(2 * look_ms, LongestLookMs(p));
  }
}

void StandDown(SerialPort& p, uint32_t lent_reads_before) {
  p.standing_down = true;
  StandDownLooks(p, lent_reads_before);
  p.standing_down = false;
}

void IoThread(SerialPort* port) {
  SerialPort& p = *port;
  while (p.running) {
    pollfd fds[2] = {{p.wake_fd, POLLIN, 0}, {-1, 0, 0}};
    int64_t timeout_us;
    uint32_t lent_reads_before = p.lent_reads.load();
    {
      // The main loop may hand bytes to the transmitter itself (TransmitNow).
      std::lock_guard<std::mutex> lock(p.service_lock);
      timeout_us = PollTimeoutUs(p, &fds[1]);
    }
    timespec timeout{static_cast<time_t>(timeout_us / 1'000'000), static_cast<long>(timeout_us % 1'000'000 * 1000)};
    int ready = ppoll(fds, fds[1].fd >= 0 ? 2 : 1, timeout_us < 0 ? nullptr : &timeout, nullptr);
    if (ready > 0 && (fds[0].revents & POLLIN)) Drain(p.wake_fd);
    if (!p.running) break;
    if (ready > 0 && !(fds[0].revents & POLLIN) && fds[1].revents == POLLIN &&
        (p.input_lent || p.lent_reads.load() != lent_reads_before)) {
      // The main loop's sleep woke on the same input and reads it itself;
      // this round comes later, for whatever it left.
      StandDown(p, lent_reads_before);
      if (!p.running) break;
    }
    bool hang_up = ready > 0 && fds[1].fd >= 0 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL));
    if (ServiceRound(p, hang_up)) Signal(p.received_fd);
  }
}

}  // namespace

namespace {

// The descriptor of a port whose device the main loop's sleep can watch, or
// -1: a device with a descriptor and a thread, and nothing taken up (an
// empty ring, so that the round read by the main thread is the next read in
// any case). A streaming line stays with the thread, which gathers it, and
// so does one whose next bytes the main loop only wants as a whole.
int LendableFd(SerialPort& p) {
  std::unique_lock<std::mutex> lock(p.service_lock, std::try_to_lock);
  if (!lock.owns_lock()) return -1;
  bool lendable = p.present && !p.served_by_caller && p.running && !p.masked && !p.stopped && !p.device_lost &&
                  p.device->IsOpen() && p.channel.receive_count == 0 && p.wake_at_count.load() <= 1 &&
                  !SlowStream(p, SteadyMicros());
  return lendable ? p.device->Fd() : -1;
}

// After a round the main thread ran: whether the thread, asleep on what it
// chose to wait for before, must choose again: the device went away (it
// tries to open it again), bytes wait for the device to take them, or the
// transmitter wants to come back at once or waits for CTS.
bool ThreadMustLookAgain(const SerialPort& p) {
  return p.device_lost || p.fifo_count > 0 || p.channel.transmit_count > 0 ||
         p.interrupt_enable != InterruptEnable::kReceive;
}

}  // namespace

void LendPortsToIdleWait(System& system) {
  for (SerialPort& p : system.serial.port) {
    p.lent_fd = LendableFd(p);
    if (p.lent_fd < 0) {
      // A thread that stood down for an earlier sleep takes the line back
      // now: this sleep waits for what the thread reads (a block's rest).
      // One about to stand down for the last sleep finds the wake-up too.
      if (p.standing_down.load() || std::exchange(p.lent_last_sleep, false)) Signal(p.wake_fd);
      continue;
    }
    p.lent_last_sleep = true;
    p.input_lent = true;
    system.platform.idle.WatchInput(p.lent_fd);
  }
}

void ReadLentPorts(System& system) {
  for (SerialPort& p : system.serial.port) {
    if (!p.input_lent) continue;
    short events = system.platform.idle.InputEvents(p.lent_fd);
    if (!events || (events & POLLNVAL)) continue;
    // A thread in a round reads the device itself and says so; one that
    // closed or opened it again meanwhile has it in hand. What the round
    // stored, the main loop, awake, takes in its next turn.
    std::unique_lock<std::mutex> lock(p.service_lock, std::try_to_lock);
    if (!lock.owns_lock() || p.masked || p.device->Fd() != p.lent_fd) continue;
    ServiceRoundLocked(p, (events & (POLLHUP | POLLERR)) != 0);
    p.lent_reads.fetch_add(1);
    if (ThreadMustLookAgain(p)) Signal(p.wake_fd);
  }
}

void ReturnLentPorts(System& system) {
  for (SerialPort& p : system.serial.port) {
    if (!p.input_lent) continue;
    system.platform.idle.UnwatchInput(p.lent_fd);
    p.lent_fd = -1;
    p.input_lent = false;
  }
}

void StartIoThread(System& system, SerialPort& p) {
  p.wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  p.received_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  system.platform.idle.Watch(p.received_fd);
  p.running = true;
  p.io_thread = std::thread(IoThread, &p);
  // The name top -H and /proc show for the thread.
  const char* name = &p == &system.serial.port[0] ? "peliotre-com1" : "peliotre-com2";
  pthread_setname_np(p.io_thread.native_handle(), name);
}

void StopThread(SerialPort& p) {
  if (!p.io_thread.joinable()) return;
  p.running = false;
  Signal(p.wake_fd);
  p.io_thread.join();
}

void CloseWakeFds(System& system, SerialPort& p) {
  if (p.received_fd >= 0) {
    system.platform.idle.Unwatch(p.received_fd);
    close(p.received_fd);
  }
  if (p.wake_fd >= 0) close(p.wake_fd);
  p.received_fd = p.wake_fd = -1;
}

void ServicePort(System& system, int port) { ServiceRound(PortOf(system, port), false); }

}  // namespace peliotre
