#pragma once
// Ports over a stream socket: tcp://HOST:PORT (a console server's raw port,
// socat) and unix:PATH (a virtual machine's console). The connection itself
// is shared with the RFC 2217 device.
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/serial_device.h"

namespace peliotre {

// One stream connection, non-blocking once made. The address is resolved at
// the first open only: a retry each second must not wait on a name server.
// A name is looked up in the resolver's own thread: the first open waits
// for the answer at most kResolveWaitMs, then counts as no answer yet, and
// the later opens (the I/O thread's retries) look whether it came. An
// address in digits needs no name server and is taken at once.
class StreamConnection {
 public:
  enum class Kind : uint8_t { kTcp, kUnix };
  // How long a connect may take before this try counts as no answer.
  static constexpr int kConnectWaitMs = 500;
  // How long the first open waits for a name server's answer.
  static constexpr int kResolveWaitMs = 300;
  // A name lookup under way in its own thread.
  struct Lookup;

  StreamConnection(Kind kind, const char* target);
  ~StreamConnection();
  StreamConnection(const StreamConnection&) = delete;
  StreamConnection& operator=(const StreamConnection&) = delete;

  // SerialDevice::kOpened, kMissing (the target cannot be, error says why)
  // or kNotYet (nobody answered: refused, no listener, no answer in time).
  uint8_t Open(char* error, size_t error_size);
  void Close();
  int fd() const { return fd_; }
  // As SerialDevice's Read and Write; an end of stream is the device gone.
  long Read(uint8_t* buffer, size_t size, char* error, size_t error_size);
  long Write(const uint8_t* buffer, size_t size, char* error, size_t error_size);

 private:
  uint8_t Resolve(char* error, size_t error_size);
  // HOST:PORT checked, then an address in digits taken at once (kOpened) or
  // the lookup of a name started (kNotYet); kMissing with error set when
  // neither can be.
  uint8_t StartLookup(char* error, size_t error_size);
  void DropLookup();

  Kind kind_;
  char target_[256] = "";
  sockaddr_storage address_{};
  socklen_t address_size_ = 0;
  bool resolved_ = false;
  // A name lookup under way, shared with its thread: whichever lets go of
  // it last frees it, so a connection may end while its lookup still runs.
  std::shared_ptr<Lookup> lookup_;
  bool waited_for_lookup_ = false;  // the first open's wait is spent
  int fd_ = -1;
};

// tcp:// and unix:: bytes as they are; line settings reach nothing.
class SocketDevice final : public SerialDevice {
 public:
  SocketDevice(StreamConnection::Kind kind, const char* target) : connection_(kind, target) {}

  uint8_t Open() override { return connection_.Open(error_text_, sizeof error_text_); }
  void Close() override { connection_.Close(); }
  bool IsOpen() const override { return connection_.fd() >= 0; }
  int Fd() const override { return connection_.fd(); }
  long Read(uint8_t* buffer, size_t size) override {
    return connection_.Read(buffer, size, error_text_, sizeof error_text_);
  }
  long Write(const uint8_t* buffer, size_t size) override {
    return connection_.Write(buffer, size, error_text_, sizeof error_text_);
  }
  uint16_t TransmitBurst() const override { return kLargestBurst; }
  void Configure(const LineFormat& format) override;
  void SetModemLines(bool, bool) override {}
  uint8_t ModemStatus() override { return modem_bit::kCts | modem_bit::kDsr | modem_bit::kDcd; }
  void SetBreak(bool) override {}
  bool CanReopen() const override { return true; }

 private:
  StreamConnection connection_;
  bool told_ = false;
};

}  // namespace peliotre
