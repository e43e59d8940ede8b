// The device behind a port: which one it gets (the named path, the
// environment, the default), the devices it must not get, opening it at
// install and closing it at uninstall, and how the line settings and the
// modem lines reach it.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/port_names.h"
#include "platform/replay_device.h"
#include "serial/line_spec.h"
#include "serial/uart.h"
#include "serial/uart_internal.h"

namespace peliotre {

namespace {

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
  bool fast = false;
  if (const char* recording = ReplayPathOf(p.device_path, &fast)) {
    p.device = std::make_unique<ReplayDevice>(recording, port, fast);
    return;
  }
  char expanded[sizeof p.device_path];
  ExpandByIdName(p.device_path, expanded, sizeof expanded);
  std::memcpy(p.device_path, expanded, sizeof expanded);
  p.device = MakeSerialDevice(p.device_path);
}

// A port that the command line named and that could not be opened fails the run.
void RecordPortFailure(System& system, int port, const char* what) {
  const SerialPort& p = PortOf(system, port);
  if (!p.path_named) return;
  RunRecord& run = system.run;
  run.port_failed[port & 1] = true;
  // Formed apart and copied: both texts live in System, which the compiler
  // cannot tell from an overlap.
  char failure[sizeof run.port_failure[0]];
  std::snprintf(failure, sizeof failure, "COM%d %s: %s: %s", (port & 1) + 1, what, p.device_path,
                p.absent_reason[0] ? p.absent_reason : "gone");
  std::memcpy(run.port_failure[port & 1], failure, sizeof failure);
}

}  // namespace

LineFormat FormatOf(const LineSettings& settings) {
  LineFormat format;
  format.baud = settings.high_baud ? settings.high_baud : 115200u / DivisorOf(settings.baud_index);
  format.data_bits = (settings.settings & settings_bit::kDataBits) == settings_bit::kDataBits ? 8 : 7;
  format.parity = !(settings.settings & settings_bit::kParity) ? 0 : (settings.settings & settings_bit::kEvenParity) ? 2 : 1;
  format.stop_bits = (settings.settings & settings_bit::kTwoStopBits) ? 2 : 1;
  format.hardware_flow = FlowModeOf(settings) == 2;
  return format;
}

void WriteModemLines(SerialPort& p, uint8_t value) {
  p.modem_control = value;
  // Lines held low from the command line stay low, whatever is written.
  uint8_t lines = static_cast<uint8_t>(value & ~p.start.held_low);
  if (p.device && p.device->IsOpen()) {
    p.device->SetModemLines(lines & modem_control::kDtr, lines & modem_control::kRts);
  }
}

void AddRemark(SerialPort& p, const char* text) {
  // A remark not shown yet is kept: the row shows both.
  if (p.notice == LineNotice::kRemark && p.remark[0]) {
    size_t used = std::strlen(p.remark);
    std::snprintf(p.remark + used, sizeof p.remark - used, "; %s", text);
  } else {
    std::snprintf(p.remark, sizeof p.remark, "%s", text);
  }
  p.notice = LineNotice::kRemark;
}

void TakeRemark(SerialPort& p) {
  if (const char* remark = p.device->TakeRemark()) AddRemark(p, remark);
}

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

void SetPortStartOptions(System& system, int port, const PortStartOptions& options) {
  PortOf(system, port).start = options;
}

void ApplyStartLineSpecs(System& system) {
  for (SerialPort& p : system.serial.port) {
    const char* error = nullptr;
    // Checked on the command line already: a failure leaves the stored settings.
    if (p.start.line_spec[0]) ApplyLineSpec(p.start.line_spec, p.stored, &error);
    if (p.start.rate[0]) ApplyLineSpec(p.start.rate, p.stored, &error);
  }
}

void EnableRs485(SerialPort& p) {
  if (!p.start.rs485 || p.device->SetRs485(p.start.rs485_before_ms, p.start.rs485_after_ms)) return;
  char text[96];
  std::snprintf(text, sizeof text, "RS-485 mode refused: %.60s", p.device->error_text());
  AddRemark(p, text);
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
  p.read_put_off_at = 0;
  p.interrupt_enable = InterruptEnable::kNone;
  if (!p.device) return;  // "none": no port, nothing to say
  const char* refusal = p.served_by_caller ? nullptr : RefusalOf(system.serial, port & 1);
  uint8_t opened = refusal ? SerialDevice::kMissing : p.device->Open();
  if (opened == SerialDevice::kMissing) {
    std::snprintf(p.absent_reason, sizeof p.absent_reason, "%s", refusal ? refusal : p.device->error_text());
    p.notice = LineNotice::kAbsent;
    RecordPortFailure(system, port, "absent");
    return;
  }
  p.present = true;
  if (opened == SerialDevice::kOpened) EnableRs485(p);
  if (opened == SerialDevice::kNotYet) {
    // A server that does not answer yet is waited for as a line that went away.
    p.device_lost = true;
    p.notice = LineNotice::kGone;
  }
  ClearRings(system, port);
  ClearFlowState(system, port);
  AllowTransmit(system, port);
  if (p.served_by_caller) return;
  StartIoThread(system, p);
}

void UninstallPort(System& system, int port) {
  SerialPort& p = PortOf(system, port);
  if (!p.present) return;
  // What was put on the line leaves before the port is released: the ring,
  // the FIFO and the device's queue, for at most about 2 s, and not waited
  // for while the peer holds the line (XOFF, CTS low) or the port stopped.
  for (int wait = 0; wait < 200; ++wait) {
    bool pending = false;
    {
      std::lock_guard<std::mutex> lock(p.service_lock);
      bool held = p.stopped || !p.channel.transmit_enabled || !p.device->IsOpen() ||
                  !(p.device->ModemStatus() & modem_bit::kCts);
      pending = !held && (p.channel.transmit_count > 0 || p.fifo_count > 0 || p.device->OutputBusy());
    }
    if (!pending) break;
    p.transmit_requested = true;
    Wake(p);
    system.platform.clock.Sleep(std::chrono::milliseconds(10));
  }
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

void RecordPortsStillGone(System& system) {
  for (int port = 0; port < 2; ++port)
    if (PortOf(system, port).present && PortOf(system, port).device_lost)
      RecordPortFailure(system, port, "went away and is not back");
}

void InstallPorts(System& system) {
  InstallPort(system, 0);
  InstallPort(system, 1);
}

void UninstallPorts(System& system) {
  UninstallPort(system, 0);
  UninstallPort(system, 1);
}

}  // namespace peliotre
