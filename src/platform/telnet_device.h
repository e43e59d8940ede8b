#pragma once
// rfc2217://HOST:PORT: a serial port on a console server (ser2net and its
// hardware peers), with line settings, modem lines and break carried by
// Telnet's COM-PORT-OPTION.
#include "platform/socket_device.h"
#include "platform/telnet_codec.h"

namespace peliotre {

class TelnetDevice final : public SerialDevice {
 public:
  explicit TelnetDevice(const char* host_port) : connection_(StreamConnection::Kind::kTcp, host_port) {}

  uint8_t Open() override;
  void Close() override { connection_.Close(); }
  bool IsOpen() const override { return connection_.fd() >= 0; }
  int Fd() const override { return connection_.fd(); }
  long Read(uint8_t* buffer, size_t size) override;
  long Write(const uint8_t* buffer, size_t size) override;
  // Bytes escaped and queued that the socket has not taken yet, or data
  // held behind settings that wait for the server's answer.
  bool OutputBusy() override;
  int RoundDueInMs() override;
  uint16_t TransmitBurst() const override { return kLargestBurst; }
  void Configure(const LineFormat& format) override;
  void SetModemLines(bool dtr, bool rts) override;
  uint8_t ModemStatus() override;
  void SetBreak(bool on) override;
  bool CanReopen() const override { return true; }

 private:
  // false: the connection went away.
  bool Flush();
  void Tick();

  StreamConnection connection_;
  TelnetCodec codec_;
  bool told_ = false;
};

}  // namespace peliotre
