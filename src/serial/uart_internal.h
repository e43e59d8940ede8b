#pragma once
// What the UART driver's files share among themselves: uart.cpp (the port
// calls of the main loop), uart_handler.cpp (the handler and the I/O thread)
// and port_devices.cpp (which device a port gets, opening and closing it).
// Nothing outside them includes it.
#include <cstddef>
#include <cstdint>

#include "core/system.h"
#include "platform/serial_device.h"
#include "serial/line_settings.h"
#include "serial/serial_ports.h"

namespace peliotre {

// The most one read takes from the device: the whole ring.
inline constexpr size_t kReadChunk = kReceiveRingSize;
// While the main loop works through this many received bytes or more, the
// I/O thread leaves what arrives in the device, so that its next read takes
// a whole burst; once the main loop has taken the ring below it, the
// thread is woken to read again, with half a ring left for the main loop
// to go on with meanwhile.
inline constexpr uint16_t kReadAgainBelow = kReceiveRingSize / 2;

// How often the thread tries a device that refused bytes again, beside
// waiting for POLLOUT: a sender held back for a second drops bytes.
inline constexpr int kRefusedLookMs = 20;

// An input that woke the I/O thread while the main loop's sleep watches it
// too is the main loop's to read (LendPortsToIdleWait). The thread then
// stands down from the device while that goes on: it looks whether the main
// loop still sleeps on the line, first after kStandDownLookMs and then
// twice as long each time up to kStandDownLongestLookMs (less on a line so
// fast that it brings more than kStandDownHeldBytes in that time), and goes
// back to watching the device itself once the main loop is busy at a look,
// something asks it to (a sleep that does not watch the line), or the line
// was quiet for kStandDownQuietMs. An exchange of blocks and answers, or a
// line that brings a byte now and then, wakes the thread a few times a
// second instead of for each input; an idle line, not at all.
inline constexpr int kStandDownLookMs = 20;
inline constexpr int kStandDownLongestLookMs = 640;
inline constexpr int kStandDownQuietMs = 1000;
inline constexpr uint32_t kStandDownHeldBytes = 16384;

// Whether room bytes fit in the transmit ring below the room-wait mark.
inline bool HasTransmitRoom(const SerialChannel& ch, uint16_t room) {
  return ch.transmit_count.load(std::memory_order_relaxed) + room <= kRoomWaitAbove;
}

inline SerialPort& PortOf(System& system, int port) { return system.serial.port[port & 1]; }

// The device's line format for the stored settings.
LineFormat FormatOf(const LineSettings& settings);
// The modem-control register written, and DTR and RTS set on the device.
void WriteModemLines(SerialPort& p, uint8_t value);
// A remark for the bottom row; one not shown yet is kept before it.
void AddRemark(SerialPort& p, const char* text);
// A device's remark on settings it cannot apply, for the bottom row.
void TakeRemark(SerialPort& p);
// The kernel's RS-485 mode, when the command line asked for it; a device
// that refuses gets a notice and is used as it is.
void EnableRs485(SerialPort& p);

// The main loop's hand-over to the handler (the interrupt-enable write of
// the PC): a wake-up of the I/O thread, or the handler at once for a line
// served by its caller.
void Wake(SerialPort& p);
// The hand-over of queued bytes to the transmitter: the main loop writes
// them itself where it can, else it wakes the thread.
void WakeTransmitter(SerialPort& p);

// The port's wake-up eventfds and its I/O thread; the idle wait watches the
// thread's news.
void StartIoThread(System& system, SerialPort& p);
// The thread ends after its round; it takes no further byte from the device.
void StopThread(SerialPort& p);
void CloseWakeFds(System& system, SerialPort& p);

}  // namespace peliotre
