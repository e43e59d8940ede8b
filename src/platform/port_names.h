#pragma once
// What a port's device name means: a tty path, a by-id name, the loopback
// plug, or a network port (rfc2217://HOST:PORT, tcp://HOST:PORT, unix:PATH).
#include <cstddef>
#include <cstdio>
#include <memory>

#include "platform/serial_device.h"

namespace peliotre {

enum class PortKind : uint8_t { kTty, kLoopback, kRfc2217, kTcp, kUnix };

// The kind, and where the name's own part starts (after the scheme).
PortKind KindOfName(const char* name, const char** rest = nullptr);
bool IsNetworkKind(PortKind kind);
// "rfc2217", "tcp", "unix", "tty" or "loopback".
const char* KindWord(PortKind kind);

// The device for a name; a bare name that is an entry of /dev/serial/by-id
// is that entry.
std::unique_ptr<SerialDevice> MakeSerialDevice(const char* name);

// A bare name that names an entry of /dev/serial/by-id: its full path in
// out; otherwise the name as it is.
void ExpandByIdName(const char* name, char* out, size_t size);

// The kind and target as the status line and the help screen show them:
// "rfc2217 host:port", "tcp host:port", "unix PATH", "tty /dev/ttyUSB0".
void DescribePort(const char* name, char* text, size_t size);

// The serial devices present, one a line: the by-id names with the device
// each points to, then ttyS, ttyUSB and ttyACM devices with their driver.
// The by-id and /sys folders are parameters so that a test can hand its own.
void ListSerialDevices(std::FILE* out, const char* by_id_folder = "/dev/serial/by-id",
                       const char* class_folder = "/sys/class/tty");

}  // namespace peliotre
