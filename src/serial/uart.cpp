#include "serial/uart.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/timers.h"
#include "core/system.h"
#include "serial/line_notice.h"
#include "ui/modal_wait.h"

namespace peliotre {

namespace {

constexpr size_t kReadChunk = 512;

bool TransferRuns(const System& system) {
  return system.transfer.receive_running || system.transfer.send_running;
}

void Signal(int fd) {
  if (fd < 0) return;
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(fd, &one, sizeof one);
}

void Drain(int fd) {
  uint64_t value;
  [[maybe_unused]] ssize_t n = read(fd, &value, sizeof value);
}

LineFormat FormatOf(const LineSettings& settings) {
  LineFormat format;
  format.baud = 115200u / DivisorOf(settings.baud_index);
  format.data_bits = (settings.settings & settings_bit::kDataBits) == settings_bit::kDataBits ? 8 : 7;
  format.parity = !(settings.settings & settings_bit::kParity) ? 0 : (settings.settings & settings_bit::kEvenParity) ? 2 : 1;
  format.stop_bits = (settings.settings & settings_bit::kTwoStopBits) ? 2 : 1;
  return format;
}

void WriteModemLines(SerialPort& p, uint8_t value) {
  p.modem_control = value;
  if (p.device && p.device->IsOpen()) {
    p.device->SetModemLines(value & modem_control::kDtr, value & modem_control::kRts);
  }
}

// --- The handler, run by the I/O thread with the service lock held. ---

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
  uint8_t mode = ch.flow_mode;
  if (mode == 1 && (byte == kXoff || byte == kXon)) {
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
  if (count > kThrottleAbove && mode != 0 && !ch.receive_throttled) {
    // The request to the peer comes first, so that the main loop, once it
    // sees the throttle, always finds something to undo.
    if (mode == 1) ch.send_xoff_pending = true;
    if (mode == 2) WriteModemLines(r.port, modem_control::kThrottled);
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
  uint8_t state = 0;
  if (!(r.modem_status & modem_bit::kCts)) {
    state = 2;  // transmission always waits for CTS, whatever the flow mode
  } else if (r.device_busy || p.fifo_count >= r.fifo_limit) {
    state = 1;
  }
  if (p.transmitter_state.load(std::memory_order_relaxed) != state) p.transmitter_state = state;
  if (state == 0) {
    uint8_t byte;
    bool sends = NextTransmitByte(ch, &byte);
    // A free transmitter ends the wait even with nothing to send, so that
    // the next time CTS drops the limit counts from 0; only the peer's XOFF
    // hold leaves the count as it was.
    if (sends || ch.transmit_enabled) ch.cts_wait_counter = 0;
    if (!sends) {
      p.interrupt_enable = 0x01;
      return;
    }
    p.fifo[p.fifo_count++] = byte;
  }
  if (ch.transmit_count == 0) {
    p.interrupt_enable = 0x01;
  } else if (state == 0) {
    p.interrupt_enable = 0x03;
  } else if (++ch.cts_wait_counter > kCtsWaitLimit) {
    ch.cts_wait_counter = 0;
    p.stopped = true;
    if (p.status_word) p.status_word->fetch_or(p.stopped_bit);
    p.interrupt_enable = 0x00;
  } else {
    p.interrupt_enable = state == 1 ? 0x03 : 0x01;
  }
}

// One interrupt of the UART: a received byte (or none), then the transmitter.
void Interrupt(Round& r, const uint8_t* received) {
  r.port.interrupt_enable = 0;
  if (r.port.stopped) return;
  if (received) ReceiveStep(r, *received);
  TransmitStep(r);
}

// Transmitter interrupts while the transmitter wants more and the FIFO has
// room. Bytes that need no decision (the line free, no XON/XOFF to send, the
// peer not holding us) move as one copy; the last one of a run goes through
// the interrupt, which decides what comes after it.
void TransmitRun(Round& r) {
  SerialPort& p = r.port;
  SerialChannel& ch = p.channel;
  while (p.interrupt_enable == 0x03 && p.transmitter_state == 0 && p.fifo_count < r.fifo_limit) {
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
  return true;
}

// Hands the FIFO to the device. false: the device went away.
bool FlushFifo(SerialPort& p) {
  if (p.fifo_count == 0) return true;
  long n = p.device->Write(p.fifo, p.fifo_count);
  if (n < 0) return false;
  std::memmove(p.fifo, p.fifo + n, p.fifo_count - static_cast<size_t>(n));
  p.fifo_count = static_cast<uint16_t>(p.fifo_count - n);
  return true;
}

// One round: what the UART received since the last round, each byte an
// interrupt of its own, then transmitter interrupts while the transmitter
// wants more and can take it. Returns true when bytes were stored or the
// port has news for the main loop.
bool ServiceRound(SerialPort& p, bool hang_up) {
  std::lock_guard<std::mutex> lock(p.service_lock);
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

  uint8_t chunk[kReadChunk];
  r.base_count = p.channel.receive_count;
  size_t room = kReceiveRingSize - r.base_count;
  long n = room > 0 ? device.Read(chunk, std::min(room, kReadChunk)) : 0;
  if (n < 0 || (hang_up && n == 0)) {
    MarkDeviceLost(p);
    return true;
  }
  for (long i = 0; i < n && !p.stopped; ++i) Interrupt(r, &chunk[i]);
  if (r.stored) p.channel.receive_count += r.stored;
  if (p.transmit_requested.exchange(false) || n == 0) Interrupt(r, nullptr);
  TransmitRun(r);
  if (!FlushFifo(p)) {
    MarkDeviceLost(p);
    return true;
  }
  bool has_room = p.room_wanted.load(std::memory_order_relaxed) && p.channel.transmit_count < kRoomWaitAbove &&
                  p.room_wanted.exchange(false);
  return r.stored > 0 || news || has_room;
}

// The main loop's hand-over to the handler (the interrupt-enable write of
// the PC): a wake-up of the I/O thread, or the handler at once for a line
// served by its caller.
void Wake(SerialPort& p) {
  if (!p.present) return;
  if (p.served_by_caller) {
    ServiceRound(p, false);
  } else {
    Signal(p.wake_fd);
  }
}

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
  std::memmove(p.fifo, p.fifo + n, p.fifo_count - static_cast<size_t>(n));
  p.fifo_count = static_cast<uint16_t>(p.fifo_count - n);
  return p.fifo_count == 0 && p.channel.transmit_count == 0;
}

// The hand-over of queued bytes to the transmitter.
void WakeTransmitter(SerialPort& p) {
  if (!p.present) return;
  if (p.served_by_caller || !TransmitNow(p)) Wake(p);
}

int PollTimeout(SerialPort& p, pollfd* device_poll) {
  SerialDevice& device = *p.device;
  device_poll->fd = -1;
  device_poll->events = 0;
  if (p.masked) return -1;
  if (!device.IsOpen()) return p.device_lost && device.CanReopen() ? 500 : -1;
  if (p.stopped) return -1;
  short events = 0;
  int timeout = -1;
  if (p.channel.receive_count < kReceiveRingSize) {
    events |= POLLIN;
  } else {
    p.receive_stalled = true;
  }
  if (p.fifo_count > 0) events |= POLLOUT;
  uint8_t state = p.transmitter_state;
  if (p.channel.transmit_count > 0 && state != 0) {
    // CTS low: look at the line again soon, as the PC's main loop kicked the
    // transmitter every turn. Busy: the device drains at the line speed.
    timeout = 1;
    p.transmit_requested = true;
  }
  if (device.Fd() >= 0) {
    device_poll->fd = device.Fd();
    device_poll->events = events;
  } else if ((events & POLLIN) && device.InputWaiting()) {
    timeout = 0;
  }
  if (p.interrupt_enable == 0x03 && state == 0 && p.fifo_count < FifoLimit(device)) timeout = 0;
  return timeout;
}

void IoThread(SerialPort* port) {
  SerialPort& p = *port;
  while (p.running) {
    pollfd fds[2] = {{p.wake_fd, POLLIN, 0}, {-1, 0, 0}};
    int timeout;
    {
      // The main loop may hand bytes to the transmitter itself (TransmitNow).
      std::lock_guard<std::mutex> lock(p.service_lock);
      timeout = PollTimeout(p, &fds[1]);
    }
    int ready = poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout);
    if (ready > 0 && (fds[0].revents & POLLIN)) Drain(p.wake_fd);
    if (!p.running) break;
    bool hang_up = ready > 0 && fds[1].fd >= 0 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL));
    if (ServiceRound(p, hang_up)) Signal(p.received_fd);
  }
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

void RegisterWait(System& system, uint8_t n) {
  // The register writes of the PC each wanted a short settling time.
  BusyLoop(system.platform.clock, static_cast<uint16_t>(20 + 2 * n));
}

const char* EnvironmentPath(int port) {
  const char* env = std::getenv(port == 0 ? "PELIOTRE_COM1" : "PELIOTRE_COM2");
  return env && *env ? env : nullptr;
}

// A port that nobody asked for stays closed once the other one was named:
// opening it would raise its DTR and RTS and may reset what hangs on it.
const char* DefaultPath(const SerialPorts& serial, int port) {
  if (const char* env = EnvironmentPath(port)) return env;
  if (serial.port[port ^ 1].path_named || EnvironmentPath(port ^ 1)) return "none";
  return port == 0 ? "/dev/ttyS0" : "/dev/ttyS1";
}

// Devices that must not become a port, with the reason; nullptr: none.
// PELIOTRE's own terminal as a port would swallow every key, and one device
// cannot be both ports.
const char* RefusalOf(const SerialPorts& serial, int port) {
  const SerialPort& p = serial.port[port];
  struct stat device {};
  if (stat(p.device_path, &device) != 0 || !S_ISCHR(device.st_mode)) return nullptr;
  if (device.st_rdev == makedev(5, 0)) return "is PELIOTRE's own terminal";  // /dev/tty
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat own {};
    if (isatty(fd) && fstat(fd, &own) == 0 && own.st_rdev == device.st_rdev) return "is PELIOTRE's own terminal";
  }
  const SerialPort& other = serial.port[port ^ 1];
  struct stat taken {};
  if (port == 1 && other.present && stat(other.device_path, &taken) == 0 && S_ISCHR(taken.st_mode) &&
      taken.st_rdev == device.st_rdev)
    return "already COM1";
  return nullptr;
}

void CreateDevice(SerialPorts& serial, SerialPort& p, int port) {
  if (p.device) return;
  if (!p.device_path[0]) std::snprintf(p.device_path, sizeof p.device_path, "%s", DefaultPath(serial, port));
  if (std::strcmp(p.device_path, "none") == 0) return;
  if (std::strcmp(p.device_path, "loopback") == 0) {
    p.device = std::make_unique<LoopbackDevice>();
  } else {
    p.device = std::make_unique<TtyDevice>(p.device_path);
  }
}

SerialPort& PortOf(System& system, int port) { return system.serial.port[port & 1]; }

}  // namespace

SerialPorts::~SerialPorts() {
  for (SerialPort& p : port) StopThread(p);
}

void ConfigurePortDevice(System& system, int port, const char* path) {
  SerialPort& p = PortOf(system, port);
  std::snprintf(p.device_path, sizeof p.device_path, "%s", path ? path : "");
  p.path_named = p.device_path[0] != '\0';
  p.device.reset();
  p.served_by_caller = false;
}

MemoryDevice& AttachMemoryDevice(System& system, int port) {
  SerialPort& p = PortOf(system, port);
  auto device = std::make_unique<MemoryDevice>();
  MemoryDevice& line = *device;
  p.device = std::move(device);
  std::snprintf(p.device_path, sizeof p.device_path, "memory");
  p.served_by_caller = true;
  return line;
}

void InstallPort(System& system, int port) {
  SerialPort& p = PortOf(system, port);
  if (p.present) return;
  p.status_word = &system.options.status_word;
  p.stopped_bit = port == 0 ? status_bit::kCom1Stopped : status_bit::kCom2Stopped;
  CreateDevice(system.serial, p, port);
  p.masked = true;
  p.device_lost = false;
  p.fifo_count = 0;
  p.interrupt_enable = 0;
  if (!p.device) return;  // "none": no port, nothing to say
  const char* refusal = p.served_by_caller ? nullptr : RefusalOf(system.serial, port & 1);
  if (refusal != nullptr || p.device->Open() != 0) {
    std::snprintf(p.absent_reason, sizeof p.absent_reason, "%s", refusal ? refusal : p.device->error_text());
    p.notice = LineNotice::kAbsent;
    return;
  }
  p.present = true;
  ClearRings(system, port);
  ClearFlowState(system, port);
  AllowTransmit(system, port);
  if (p.served_by_caller) return;
  p.wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  p.received_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  system.platform.idle.Watch(p.received_fd);
  p.running = true;
  p.io_thread = std::thread(IoThread, &p);
}

void UninstallPort(System& system, int port) {
  SerialPort& p = PortOf(system, port);
  if (!p.present) return;
  {
    std::lock_guard<std::mutex> lock(p.service_lock);
    p.masked = true;
    WriteModemLines(p, 0);  // DTR, RTS and OUT2 off
  }
  StopThread(p);
  CloseWakeFds(system, p);
  p.device->Close();
  p.present = false;
}

void StopReading(System& system, int port) {
  SerialPort& p = PortOf(system, port);
  if (!p.present) return;
  {
    std::lock_guard<std::mutex> lock(p.service_lock);
    p.masked = true;
  }
  StopThread(p);
}

void InstallPorts(System& system) {
  InstallPort(system, 0);
  InstallPort(system, 1);
}

void ProgramPorts(System& system) {
  for (int port = 0; port < 2; ++port) ApplySettings(system, port, PortOf(system, port).stored);
}

void UninstallPorts(System& system) {
  UninstallPort(system, 0);
  UninstallPort(system, 1);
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
  // A full ring stops the thread reading; it goes on once there is room for
  // a few reads, not for every byte taken.
  bool wake = count <= kReceiveRingSize - 2 * kReadChunk && p.receive_stalled.load(std::memory_order_relaxed) &&
              p.receive_stalled.exchange(false);
  if (count < kReleaseBelow && ch.receive_throttled) {
    ch.receive_throttled = false;
    uint8_t mode = ch.flow_mode;
    if (mode == 1) {
      // An XOFF that never went out needs no XON: taking it back keeps the
      // peer from being left stopped by an XOFF sent after our XON.
      if (!ch.send_xoff_pending.exchange(false)) ch.send_xon_pending = true;
    } else if (mode == 2) {
      p.modem_control = modem_control::kRunning;
      p.modem_control_changed = true;
    }
    wake = true;
  }
  if (wake) Wake(p);
  Kick(system, port);
}

bool ReceiveClosed(System& system, int port) {
  return !PortOf(system, port).present || (port == 0 && TransferRuns(system) && !system.serial.transfer_io);
}

}  // namespace

uint16_t GetByte(System& system, int port) {
  uint8_t byte;
  return GetBytes(system, port, &byte, 1) == 1 ? byte : kNoByte;
}

size_t GetBytes(System& system, int port, uint8_t* bytes, size_t size) {
  SerialChannel& ch = PortOf(system, port).channel;
  size_t taken = ReceiveClosed(system, port) ? 0 : std::min<size_t>(size, ch.receive_count);
  if (taken == 0) {
    Kick(system, port);
    return 0;
  }
  uint16_t tail = ch.receive_tail;
  for (size_t i = 0; i < taken; ++i) {
    bytes[i] = ch.receive_ring[tail];
    tail = static_cast<uint16_t>((tail + 1) % kReceiveRingSize);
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

void WakeOnTransmitRoom(System& system, int port) {
  SerialPort& p = PortOf(system, port);
  p.room_wanted = true;
  // The thread may have made room before it saw the wish: ask it to look.
  if (p.channel.transmit_count < kRoomWaitAbove) Wake(p);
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
  if (p.channel.transmit_count == 0 || p.stopped || p.transmitter_state != 2) return;
  p.transmit_requested = true;
  Wake(p);
}

void SendByte(System& system, int port, uint8_t byte) {
  SerialPort& p = PortOf(system, port);
  if (!p.present || p.stopped) return;
  if (port == 0 && TransferRuns(system) && !system.serial.transfer_io) return;
  Clock& clock = system.platform.clock;
  if (p.transmitter_state != 0) BusyLoop(clock, 50000);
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
  BusyLoop(clock, pacing);
  PutByte(system, port, byte);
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
    p.channel.flow_mode = FlowModeOf(settings);
    if (p.device->IsOpen()) p.device->Configure(FormatOf(settings));
    WriteModemLines(p, modem_control::kRunning);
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

void ServicePort(System& system, int port) { ServiceRound(PortOf(system, port), false); }

}  // namespace peliotre
