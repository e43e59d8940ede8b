// The port calls of the main loop and of everything above it: programming
// the line, the rings (get, put, queue and hand over), the paced send, the
// line cut and the break, the modem lines. The handler they hand over to is
// in uart_handler.cpp, the device side in port_devices.cpp.
#include "serial/uart.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "common/timers.h"
#include "serial/line_notice.h"
#include "serial/recording.h"
#include "serial/uart_internal.h"
#include "ui/modal_wait.h"

namespace peliotre {
namespace {

void RegisterWait(System& system, uint8_t n) {
  // The register writes of the PC each wanted a short settling time.
  BusyLoop(system.platform.clock, static_cast<uint16_t>(20 + 2 * n));
}

}  // namespace

void ProgramPorts(System& system) {
  for (int port = 0; port < 2; ++port) ApplySettings(system, port, PortOf(system, port).stored);
}

void KickTransmitters(System& system) {
  for (int port = 0; port < 2; ++port) {
    SerialPort& p = PortOf(system, port);
    if (p.notice != LineNotice::kNone) ShowLineNotice(system, port, p.notice.exchange(LineNotice::kNone));
    Kick(system, port);
  }
}

bool ReceiveWaiting(System& system) {
  // A port the loop does not serve (ReceiveSelect) must not keep it awake.
  uint8_t select = system.options.receive_select;
  for (int port = 0; port < 2; ++port) {
    const SerialPort& p = system.serial.port[port];
    if (select == port + 1) continue;
    if (p.present && p.channel.receive_count > 0) return true;
  }
  return false;
}

bool PortPresent(const System& system, int port) { return system.serial.port[port & 1].present; }
bool PortStopped(const System& system, int port) { return system.serial.port[port & 1].stopped; }

void ClearRings(System& system, int port) {
  SerialPort& p = PortOf(system, port);
  std::lock_guard<std::mutex> lock(p.service_lock);
  SerialChannel& ch = p.channel;
  ch.receive_count = 0;
  ch.receive_head = ch.receive_tail = 0;
  ch.transmit_count = 0;
  ch.transmit_head = ch.transmit_tail = 0;
}

void ClearFlowState(System& system, int port) {
  SerialPort& p = PortOf(system, port);
  std::lock_guard<std::mutex> lock(p.service_lock);
  p.channel.send_xon_pending = false;
  p.channel.send_xoff_pending = false;
  p.channel.receive_throttled = false;
}

void AllowTransmit(System& system, int port) {
  SerialPort& p = PortOf(system, port);
  std::lock_guard<std::mutex> lock(p.service_lock);
  p.channel.transmit_enabled = true;
}

void RestartPort(System& system, int port) {
  ClearRings(system, port);
  ClearFlowState(system, port);
  AllowTransmit(system, port);
}

namespace {

// What taking bytes from the receive ring sets off, once the count left is
// known: the thread goes on reading after a stall, and the peer is let go on.
void AfterTaking(System& system, int port, uint16_t count) {
  SerialPort& p = PortOf(system, port);
  SerialChannel& ch = p.channel;
  // A full ring, or a backlog the thread leaves for us, stops it reading; it
  // goes on once the ring is nearly taken, not for every byte taken.
  bool wake = count < kReadAgainBelow && p.receive_stalled.load(std::memory_order_relaxed) &&
              p.receive_stalled.exchange(false);
  if (count < kReleaseBelow && ch.receive_throttled) {
    ch.receive_throttled = false;
    FlowMode mode = ch.flow_mode;
    if (mode == FlowMode::kXonXoff) {
      // An XOFF that never went out needs no XON: taking it back keeps the
      // peer from being left stopped by an XOFF sent after our XON.
      if (!ch.send_xoff_pending.exchange(false)) ch.send_xon_pending = true;
    } else if (mode == FlowMode::kRtsCts) {
      p.modem_control = modem_control::kRunning;
      p.modem_control_changed = true;
    }
    wake = true;
  }
  if (wake) Wake(p);
  Kick(system, port);
}

bool ReceiveClosed(System& system, int port, Caller caller) {
  return !PortOf(system, port).present || (port == 0 && system.transfer.Runs() && caller != Caller::kTransfer);
}

}  // namespace

uint16_t GetByte(System& system, int port, Caller caller) {
  uint8_t byte;
  return GetBytes(system, port, &byte, 1, caller) == 1 ? byte : kNoByte;
}

size_t GetBytes(System& system, int port, uint8_t* bytes, size_t size, Caller caller) {
  SerialChannel& ch = PortOf(system, port).channel;
  size_t taken = ReceiveClosed(system, port, caller) ? 0 : std::min<size_t>(size, ch.receive_count);
  if (taken == 0) {
    Kick(system, port);
    return 0;
  }
  uint16_t tail = ch.receive_tail;
  SerialPort& p = PortOf(system, port);
  for (size_t i = 0; i < taken; ++i) {
    bytes[i] = ch.receive_ring[tail];
    tail = static_cast<uint16_t>((tail + 1) % kReceiveRingSize);
    p.recent[p.recent_taken++ % sizeof p.recent] = bytes[i];
  }
  ch.receive_tail = tail;
  // One update of the count shared with the thread for the whole run.
  uint16_t count = static_cast<uint16_t>(ch.receive_count.fetch_sub(static_cast<uint16_t>(taken)) - taken);
  AfterTaking(system, port, count);
  return taken;
}

void PutByte(System& system, int port, uint8_t byte) {
  SerialPort& p = PortOf(system, port);
  SerialChannel& ch = p.channel;
  if (ch.transmit_count < kTransmitRingSize) {
    ch.transmit_ring[ch.transmit_head] = byte;
    ch.transmit_head = static_cast<uint16_t>((ch.transmit_head + 1) % kTransmitRingSize);
    ++ch.transmit_count;
  }
  p.transmit_requested = true;
  WakeTransmitter(p);
}

void WakeOnTransmitRoom(System& system, int port, uint16_t room) {
  SerialPort& p = PortOf(system, port);
  p.room_wanted = std::max<uint16_t>(room, 1);
  // The thread may have made room before it saw the wish: ask it to look.
  if (HasTransmitRoom(p.channel, room)) Wake(p);
}

void WakeOnReceivedCount(System& system, int port, uint16_t count) {
  PortOf(system, port).wake_at_count.store(count, std::memory_order_relaxed);
}

uint16_t QueueBytes(System& system, int port, const uint8_t* bytes, uint16_t count) {
  SerialChannel& ch = PortOf(system, port).channel;
  uint16_t room = static_cast<uint16_t>(kTransmitRingSize - ch.transmit_count);
  if (count > room) count = room;
  for (uint16_t i = 0; i < count; ++i) {
    ch.transmit_ring[ch.transmit_head] = bytes[i];
    ch.transmit_head = static_cast<uint16_t>((ch.transmit_head + 1) % kTransmitRingSize);
  }
  ch.transmit_count += count;
  return count;
}

void HandOverQueued(System& system, int port) {
  SerialPort& p = PortOf(system, port);
  p.transmit_requested = true;
  WakeTransmitter(p);
}

uint16_t PutBytes(System& system, int port, const uint8_t* bytes, uint16_t count) {
  uint16_t taken = QueueBytes(system, port, bytes, count);
  HandOverQueued(system, port);
  return taken;
}

void Kick(System& system, int port) {
  SerialPort& p = PortOf(system, port);
  if (p.channel.transmit_count == 0 || p.stopped || p.transmitter_state != TransmitterState::kCtsLow) return;
  p.transmit_requested = true;
  Wake(p);
}

namespace {

// The pacing pause is the least spacing between two paced bytes: a byte
// that comes longer after the previous one goes at once, one that comes
// sooner waits out the rest. A clock that went back counts as long ago.
void KeepPacedSpacing(SerialPort& p, Clock& clock, uint16_t pacing) {
  // 0.1 us per loop iteration, as BusyLoop counts them.
  uint64_t spacing = (uint64_t{pacing} + 1) / 10;
  uint64_t now = clock.Micros();
  if (p.paced_before && now >= p.last_paced_us && now - p.last_paced_us < spacing) {
    uint64_t rest = spacing - (now - p.last_paced_us);
    clock.Sleep(std::chrono::microseconds(rest));
    now += rest;
  }
  p.last_paced_us = now;
  p.paced_before = true;
}

}  // namespace

void SendByte(System& system, int port, uint8_t byte, Caller caller) {
  SerialPort& p = PortOf(system, port);
  if (!p.present || p.stopped) return;
  if (port == 0 && system.transfer.Runs() && caller != Caller::kTransfer) return;
  Clock& clock = system.platform.clock;
  if (p.transmitter_state != TransmitterState::kSentOrIdle) BusyLoop(clock, 50000);
  uint16_t pacing = static_cast<uint16_t>(static_cast<uint8_t>(system.options.pacing_factor - 13) * 125);
  if (p.channel.transmit_count > kRoomWaitAbove) {
    if (!p.overflow_wait_off) {
      ClockPause(clock, 50);
      if (p.channel.transmit_count >= kSecondWaitFrom) ClockPause(clock, 50);
      if (p.channel.transmit_count > kRoomWaitAbove) p.overflow_wait_off = true;
    }
  } else {
    p.overflow_wait_off = false;
  }
  KeepPacedSpacing(p, clock, pacing);
  PutByte(system, port, byte);
  RecordSentByte(system, port);
  Kick(system, port);
}

void ApplySettings(System& system, int port, const LineSettings& settings) {
  SerialPort& p = PortOf(system, port);
  p.stopped = false;
  system.options.status_word.fetch_and(static_cast<uint16_t>(~(port == 0 ? status_bit::kCom1Stopped
                                                                          : status_bit::kCom2Stopped)));
  if (!p.present) return;
  uint8_t pacing = system.options.pacing_factor;
  {
    std::lock_guard<std::mutex> lock(p.service_lock);
    p.masked = true;
    p.applied = settings;
    p.channel.flow_mode = static_cast<FlowMode>(FlowModeOf(settings));
    if (p.device->IsOpen()) p.device->Configure(FormatOf(settings));
    WriteModemLines(p, modem_control::kRunning);
    TakeRemark(p);
    if ((p.start.held_low & modem_control::kRts) && p.channel.flow_mode == FlowMode::kRtsCts) {
      AddRemark(p, "RTS held low (--no-rts): RTS/CTS flow cannot use it");
    }
  }
  // Divisor latch, divisor high and low, line control, modem control and
  // interrupt enable: six register writes.
  for (int write = 0; write < 6; ++write) RegisterWait(system, pacing);
  p.masked = false;
  p.transmit_requested = true;
  Wake(p);
}

void LineCut(System& system, int port) {
  SerialPort& p = PortOf(system, port);
  if (!p.present) return;
  {
    std::lock_guard<std::mutex> lock(p.service_lock);
    p.masked = true;
    WriteModemLines(p, 0);
  }
  TickPause(system);
  RestartPort(system, port);
  ApplySettings(system, port, p.stored);
}

void SendBreak(System& system, int port) {
  SerialPort& p = PortOf(system, port);
  if (!p.present) return;
  bool was_masked;
  {
    std::lock_guard<std::mutex> lock(p.service_lock);
    was_masked = p.masked.exchange(true);
    if (p.device->IsOpen()) p.device->SetBreak(true);
  }
  system.platform.clock.Sleep(std::chrono::microseconds(150'000));
  {
    std::lock_guard<std::mutex> lock(p.service_lock);
    if (p.device->IsOpen()) p.device->SetBreak(false);
    p.masked = was_masked;
  }
  Wake(p);
}

uint8_t ModemStatusOf(System& system, int port) {
  SerialPort& p = PortOf(system, port);
  if (!p.present) return 0;
  std::lock_guard<std::mutex> lock(p.service_lock);
  return p.device->IsOpen() ? p.device->ModemStatus() : 0;
}

uint8_t ModemControlOf(const System& system, int port) { return system.serial.port[port & 1].modem_control; }

void WriteModemControl(System& system, int port, uint8_t value) {
  SerialPort& p = PortOf(system, port);
  if (!p.present) return;
  p.modem_control = value & modem_control::kRunning;
  p.modem_control_changed = true;
  Wake(p);
}

void SetBreakLine(System& system, int port, bool on) {
  SerialPort& p = PortOf(system, port);
  if (!p.present) return;
  std::lock_guard<std::mutex> lock(p.service_lock);
  if (p.device->IsOpen()) p.device->SetBreak(on);
}

}  // namespace peliotre
