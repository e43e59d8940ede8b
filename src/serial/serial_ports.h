#pragma once
// COM1 and COM2: channels, devices and the terminal-mode state of each port.
//
// Each port's I/O thread plays the UART and its interrupt handler; it shares
// with the main loop only the SerialChannel (atomic counts and flags), the
// stopped flag, the transmitter state and the StatusWord bits. The receive
// head and the transmit tail belong to the thread, the receive tail and the
// transmit head to the main loop.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/serial_device.h"
#include "serial/line_settings.h"

namespace peliotre {

struct System;

inline constexpr uint16_t kReceiveRingSize = 2048;
inline constexpr uint16_t kTransmitRingSize = 1042;
inline constexpr uint16_t kThrottleAbove = 1024;  // receive count that asks the peer to stop
inline constexpr uint16_t kReleaseBelow = 512;    // receive count that lets it go on
inline constexpr uint16_t kRoomWaitAbove = 1032;  // transmit count that makes a send wait
inline constexpr uint16_t kSecondWaitFrom = 256;
inline constexpr uint16_t kCtsWaitLimit = 65000;

inline constexpr uint8_t kXon = 0x11;
inline constexpr uint8_t kXoff = 0x13;

// Modem-control bits as the UART's modem-control register holds them.
namespace modem_control {
inline constexpr uint8_t kDtr = 0x01;
inline constexpr uint8_t kRts = 0x02;
inline constexpr uint8_t kOut2 = 0x08;
inline constexpr uint8_t kRunning = kDtr | kRts | kOut2;  // 0Bh
inline constexpr uint8_t kThrottled = kDtr | kOut2;       // 09h: RTS dropped
}  // namespace modem_control

// The flow control the handler runs, from the line settings.
enum class FlowMode : uint8_t { kNone = 0, kXonXoff = 1, kRtsCts = 2 };

// What the transmitter found at its last service.
enum class TransmitterState : uint8_t {
  kSentOrIdle = 0,  // it took a byte, or had none to take
  kBusy = 1,        // the device or the FIFO is full
  kCtsLow = 2,      // the peer holds CTS down
};

// The UART's interrupt-enable register as the handler leaves it after an
// interrupt: 01h received data only, 03h the transmitter too (it wants to
// come back at once), 00h nothing (the port stopped).
enum class InterruptEnable : uint8_t { kNone = 0x00, kReceive = 0x01, kReceiveAndTransmit = 0x03 };

// Fields written by the I/O thread, by the main loop, and by both lie on
// separate cache lines, so that a stream of bytes does not make the two
// threads fight over one line.
struct SerialChannel {
  std::atomic<FlowMode> flow_mode{FlowMode::kNone};
  std::atomic<bool> send_xon_pending{false};
  std::atomic<bool> send_xoff_pending{false};
  std::atomic<bool> receive_throttled{false};
  std::atomic<bool> transmit_enabled{true};
  alignas(64) std::atomic<uint16_t> receive_count{0};
  alignas(64) std::atomic<uint16_t> transmit_count{0};
  alignas(64) uint16_t receive_head = 0;  // I/O thread
  uint16_t transmit_tail = 0;             // I/O thread
  uint16_t cts_wait_counter = 0;          // I/O thread
  alignas(64) uint16_t receive_tail = 0;  // main loop
  uint16_t transmit_head = 0;             // main loop
  alignas(64) uint8_t receive_ring[kReceiveRingSize]{};
  uint8_t transmit_ring[kTransmitRingSize]{};
};

// What the command line asks of a port: settings over the stored ones at
// start, modem lines kept low, the kernel's RS-485 mode.
struct PortStartOptions {
  char line_spec[64] = "";  // see serial/line_spec.h; empty: none
  char rate[16] = "";       // a rate alone, applied after line_spec
  uint8_t held_low = 0;     // modem_control bits kept low
  bool rs485 = false;
  uint16_t rs485_before_ms = 0;
  uint16_t rs485_after_ms = 0;
};

// What the bottom row says about a port's device.
enum class LineNotice : uint8_t { kNone, kAbsent, kGone, kBack, kRemark };

// A line that streams more slowly than the thread reads it (a run of
// kGatherAfter bytes or more at less than a byte each kSlowByteUs: a 115200
// line gives a few bytes a read) is read every kGatherMs: what came
// meanwhile in one read and one wake-up of the main loop, instead of both
// for every few bytes. The first bytes after a quiet moment, exchanges
// shorter than a run and fast streams are read at once; a quiet of
// kRunGapUs ends a run. A block's rest that the main loop waits for
// (WakeOnReceivedCount) is gathered too, from the run's second read on:
// the thread reads again kBlockRestEarlyUs before the rest should be there
// at the run's pace, at most kBlockRestGatherMs later.
inline constexpr uint32_t kGatherAfter = 256;
inline constexpr uint64_t kSlowByteUs = 10;
inline constexpr int kGatherMs = 4;
inline constexpr int kBlockRestGatherMs = 16;
inline constexpr uint64_t kBlockRestEarlyUs = 1000;
inline constexpr uint64_t kRunGapUs = 10000;

struct SerialPort {
  SerialChannel channel;
  LineSettings stored;   // the port's stored line settings
  LineSettings applied;  // what the device was last programmed with
  bool present = false;  // a device was opened at install (base address not 0)
  alignas(64) std::atomic<bool> stopped{false};
  std::atomic<TransmitterState> transmitter_state{TransmitterState::kSentOrIdle};
  bool overflow_wait_off = false;
  // When the last paced byte went (the clock's microseconds), for the next
  // one's spacing; main loop.
  uint64_t last_paced_us = 0;
  bool paced_before = false;
  uint8_t last_received = 0;

  // The device side.
  char device_path[256] = "";
  bool path_named = false;  // the command line named the device
  std::unique_ptr<SerialDevice> device;
  bool served_by_caller = false;  // in-memory lines: no I/O thread, tests pump
  std::atomic<uint16_t>* status_word = nullptr;
  uint16_t stopped_bit = 0;
  // Held for each handler round, and by the main loop while it changes what a
  // round reads (rings, flow state, settings, modem lines); docs/serial.md.
  std::mutex service_lock;
  std::thread io_thread;
  std::atomic<bool> running{false};
  int wake_fd = -1;      // the main loop's hand-over to the thread
  int received_fd = -1;  // readable when the thread stored bytes or has news
  std::atomic<bool> masked{true};
  std::atomic<bool> transmit_requested{false};
  // Wake the main loop once the transmit ring has this much room below the
  // room-wait mark; 0: no one waits for room.
  std::atomic<uint16_t> room_wanted{0};
  // Wake the main loop for received bytes once the ring holds this many;
  // 0 or 1: for any.
  std::atomic<uint16_t> wake_at_count{0};
  std::atomic<bool> receive_stalled{false};
  // The main loop's sleep watches the device's input and runs the round
  // itself (LendPortsToIdleWait); a thread woken by the same input leaves it
  // to the main loop for a moment.
  std::atomic<bool> input_lent{false};
  // Counts the main loop's reads of a lent line: a thread woken by an input
  // that the main loop read while the thread slept stands down, even if
  // the main loop's sleep is over by the time the thread looks.
  std::atomic<uint32_t> lent_reads{0};
  bool lent_last_sleep = false;  // main loop: the last sleep watched the device
  // The thread has stood down from the device for the main loop's sleep; a
  // sleep that does not watch the line any more wakes it to take it back.
  std::atomic<bool> standing_down{false};
  int lent_fd = -1;  // main loop: the descriptor its sleep watches
  std::atomic<uint8_t> modem_control{0};
  std::atomic<bool> modem_control_changed{false};
  std::atomic<bool> device_lost{false};
  std::atomic<LineNotice> notice{LineNotice::kNone};
  char absent_reason[96] = "";
  // The last bytes the main loop took from the receive ring, oldest at
  // recent_taken % size once it is full: what the failure report shows.
  uint8_t recent[256] = {};
  uint32_t recent_taken = 0;
  char remark[160] = "";      // the device's word on settings it cannot apply
  PortStartOptions start;

  // The handler's own state (whoever holds the service lock: the I/O thread,
  // or the main loop handing bytes to the device itself).
  alignas(64) InterruptEnable interrupt_enable = InterruptEnable::kNone;
  uint8_t fifo[kLargestBurst]{};  // bytes handed to the transmitter, not yet taken by the device
  uint16_t fifo_count = 0;
  // The receive count when the thread last put off a read for the main
  // loop's backlog; 0: no read put off.
  uint16_t read_put_off_at = 0;
  // The run of input the line is in (steady-clock microseconds), and until
  // when the thread leaves a slow stream's bytes in the device to gather.
  uint64_t last_input_us = 0;
  uint64_t input_seen_us = 0;  // the last read that brought bytes, whatever came after it
  uint64_t run_start_us = 0;
  uint32_t run_bytes = 0;
  uint32_t run_first_read = 0;  // bytes of the run's first read, which came before its clock started
  uint64_t gather_until_us = 0;
  // Every received byte its own full interrupt, as on the PC; the chunked
  // handling is measured against it.
  bool byte_at_a_time = false;
};

// Where a received byte goes beyond the screen: the log writer and the
// program receive buffer fill these in; an empty hand-off is skipped.
struct ReceiveHandOffs {
  // log_selected: the port's bytes go to the log now (the other port is not
  // the current one); the writer adds its own open-file and capture checks.
  void (*log_byte)(System& system, int port, uint8_t byte, bool log_selected) = nullptr;
  void (*program_restart)(System& system, int port) = nullptr;  // a byte arrived
  void (*program_byte)(System& system, int port, uint8_t byte) = nullptr;
  void (*program_idle)(System& system, int port) = nullptr;  // nothing arrived this turn
  // Whether log_byte writes the port's bytes anywhere now; unset: it may.
  bool (*logs)(const System& system, int port, bool log_selected) = nullptr;
};

struct SerialPorts {
  SerialPorts() = default;
  SerialPorts(const SerialPorts&) = delete;
  SerialPorts& operator=(const SerialPorts&) = delete;
  ~SerialPorts();  // stops the I/O threads still running

  SerialPort port[2];
  uint8_t logging_byte = 0;  // the byte being logged
  ReceiveHandOffs hand_offs;
};

}  // namespace peliotre
