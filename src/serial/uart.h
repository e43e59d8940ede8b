#pragma once
// The UART driver of COM1 and COM2. Ports are numbered 0 (COM1) and 1 (COM2).
// uart.cpp holds the port calls, uart_handler.cpp the handler and the I/O
// thread, port_devices.cpp the choice, opening and closing of devices.
#include <cstddef>
#include <cstdint>

#include "serial/line_settings.h"

namespace peliotre {

struct System;
class MemoryDevice;
struct PortStartOptions;

inline constexpr uint16_t kNoByte = 0xFFFF;

// Who takes COM1's bytes or sends on it. While a background transfer runs,
// COM1 belongs to the transfer: the terminal's calls find it closed.
enum class Caller : uint8_t { kTerminal, kTransfer };

// The device of a port, before InstallPorts: a tty path, "loopback" or
// "none". Without a call, $PELIOTRE_COM1 / $PELIOTRE_COM2, else /dev/ttyS0
// and /dev/ttyS1.
void ConfigurePortDevice(System& system, int port, const char* path);
// What the command line asks of the port (before InstallPorts).
void SetPortStartOptions(System& system, int port, const PortStartOptions& options);
// The command line's settings over the stored ones, once the start-up files are read.
void ApplyStartLineSpecs(System& system);
// An in-memory line instead of a device (tests). It has no I/O thread: the
// caller runs the handler with ServicePort.
MemoryDevice& AttachMemoryDevice(System& system, int port);

// Install both drivers (COM1 first), clear their rings and flow state and
// allow them to transmit.
void InstallPorts(System& system);
// Program both UARTs from their stored line settings (COM1 first).
void ProgramPorts(System& system);
// Uninstall COM1 then COM2: modem lines dropped, devices closed.
void UninstallPorts(System& system);
// The transmitter kick of both ports, once per main-loop turn; also shows
// what the bottom row has to say about a port's device.
void KickTransmitters(System& system);
// Whether a port the main loop serves (ReceiveSelect) has received bytes
// waiting: the loop does not sleep then.
bool ReceiveWaiting(System& system);

void InstallPort(System& system, int port);
// At the end of the run: a named port whose line went away and did not come
// back counts as one that could not be opened (RunRecord).
void RecordPortsStillGone(System& system);
void UninstallPort(System& system, int port);
// The exit's first step: the port's I/O thread stops taking bytes from the
// device, so that what the receive ring holds is all that was read.
void StopReading(System& system, int port);
bool PortPresent(const System& system, int port);
bool PortStopped(const System& system, int port);

void ClearRings(System& system, int port);
void ClearFlowState(System& system, int port);
void AllowTransmit(System& system, int port);
// Rings and flow state cleared, transmit allowed: what the settings dialog's
// completion does before it applies.
void RestartPort(System& system, int port);

// The next received byte, or kNoByte. On COM1 nothing arrives while a
// background transfer runs unless the caller is the transfer.
uint16_t GetByte(System& system, int port, Caller caller = Caller::kTerminal);
// Up to size received bytes at once, as that many GetByte calls would take
// them; the count taken (0 where GetByte gives kNoByte).
size_t GetBytes(System& system, int port, uint8_t* bytes, size_t size, Caller caller = Caller::kTerminal);
// Appends to the transmit ring; a full ring loses the byte.
void PutByte(System& system, int port, uint8_t byte);
// Appends as many of the bytes as the ring has room for, with one hand-over
// to the handler; returns how many it took.
uint16_t PutBytes(System& system, int port, const uint8_t* bytes, uint16_t count);
// The same in two halves, for a sender that fills the ring in several steps
// and hands over once, so that a block leaves in one write where the
// device takes it so.
uint16_t QueueBytes(System& system, int port, const uint8_t* bytes, uint16_t count);
void HandOverQueued(System& system, int port);
// A sender found too little room in the transmit ring below the room-wait
// mark: the handler wakes the main loop once room bytes fit again, so that
// the loop may sleep in the meantime without leaving the line idle, and is
// not woken for each few bytes a slow line takes.
void WakeOnTransmitRoom(System& system, int port, uint16_t room = 1);
// The main loop has nothing to do with the port's received bytes before its
// ring holds count of them (the rest of a block): the handler wakes it for
// them only then. 0 or 1: for every byte, as before.
void WakeOnReceivedCount(System& system, int port, uint16_t count);
// The paced send used by everyone; on COM1 during a transfer only the
// transfer's own bytes go out, as GetByte takes only its own.
void SendByte(System& system, int port, uint8_t byte, Caller caller = Caller::kTerminal);
void Kick(System& system, int port);

// Programs the line from the settings and clears the stopped state; the
// rings and the flow state stay as they are.
void ApplySettings(System& system, int port, const LineSettings& settings);
// DTR dropped for about 1.1 s, rings and flow state cleared, the stored
// settings applied again.
void LineCut(System& system, int port);
// A break held for 150 ms.
void SendBreak(System& system, int port);
// The modem-status lines of the port (modem_bit values); 0 when absent.
uint8_t ModemStatusOf(System& system, int port);
// The modem-control register as a program reads and writes it (modem_control
// bits: DTR, RTS, OUT2), and the break bit of the line-control register.
uint8_t ModemControlOf(const System& system, int port);
void WriteModemControl(System& system, int port, uint8_t value);
void SetBreakLine(System& system, int port, bool on);

// While the main thread sleeps with nothing to do, it watches the devices of
// the ports whose rings it has emptied, and the round that takes what arrives
// runs on it: a byte then reaches the screen without a hand-over from the I/O
// thread, which, woken by the same input, leaves it to the main thread for a
// moment. Lend before the sleep; after it, read the lent ports that showed
// input, then return them.
void LendPortsToIdleWait(System& system);
void ReadLentPorts(System& system);
void ReturnLentPorts(System& system);

// One round of the port's handler: bytes from the device into the receive
// ring, the transmit ring to the device. The I/O thread's work; tests call it
// for in-memory lines.
void ServicePort(System& system, int port);

}  // namespace peliotre
