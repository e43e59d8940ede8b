#pragma once
// The devices behind COM1 and COM2: a tty (a real serial port or a pty
// slave), a loopback plug, and an in-memory line for tests. Every call is
// non-blocking; the port's I/O thread (or a test) decides when to call.
#include <cstddef>
#include <cstdint>

struct termios;

namespace peliotre {

// Modem-status bits, as the UART's modem-status register shows them.
namespace modem_bit {
inline constexpr uint8_t kCts = 0x10;
inline constexpr uint8_t kDsr = 0x20;
inline constexpr uint8_t kRi = 0x40;
inline constexpr uint8_t kDcd = 0x80;
}  // namespace modem_bit

struct LineFormat {
  uint32_t baud = 9600;
  uint8_t data_bits = 8;  // 7 or 8
  uint8_t parity = 0;     // 0 none, 1 odd, 2 even
  uint8_t stop_bits = 1;  // 1 or 2
  // RTS/CTS: a device that does it for us is asked to (a network port's
  // server); on a local line PELIOTRE drives RTS itself.
  bool hardware_flow = false;
  bool operator==(const LineFormat&) const = default;
};

// Sets speed, character size, parity and stop bits of a termios record (the
// rest stays). A pty keeps only speed and stop bits: its kernel side always
// uses eight bits without parity.
void ApplyLineFormat(::termios& mode, const LineFormat& format);

// Results of Read and Write below 0.
inline constexpr long kDeviceGone = -1;

// The transmitter's FIFO on a line, and the most one write hands over.
inline constexpr uint16_t kFifoBytes = 16;
inline constexpr uint16_t kLargestBurst = 2048;

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;
  // kOpened, kMissing (the reason is in error_text()), or kNotYet: a
  // network peer that did not answer now and may later, as a line that went
  // away.
  static constexpr uint8_t kOpened = 0, kMissing = 1, kNotYet = 2;
  virtual uint8_t Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // A descriptor to poll for input, or -1 when the device has none.
  virtual int Fd() const { return -1; }
  // Bytes read (0: nothing waiting), or kDeviceGone.
  virtual long Read(uint8_t* buffer, size_t size) = 0;
  // Bytes accepted (0: the device cannot take more now), or kDeviceGone.
  virtual long Write(const uint8_t* buffer, size_t size) = 0;
  // Whether bytes already written still wait in the device's own buffer, so
  // that a byte written now would not go out soon (the holding register is
  // not empty).
  virtual bool OutputBusy() { return false; }
  // How many bytes the transmitter hands over in one write. A line with a
  // speed of its own takes a UART's FIFO at a time, so that a peer's XOFF or
  // a drop of CTS stops the flow within a few characters; a device without
  // line timing (a pty) swallows everything at once, and small writes would
  // only cost the peer a wake-up each.
  virtual uint16_t TransmitBurst() const { return kFifoBytes; }
  // Whether bytes wait to be read, for devices without a descriptor.
  virtual bool InputWaiting() { return false; }
  // A device with a clock of its own (a network port holding data until a
  // server answers): in how many milliseconds a round is due even if the
  // line brings nothing; -1: none is.
  virtual int RoundDueInMs() { return -1; }
  virtual void Configure(const LineFormat& format) = 0;
  virtual void SetModemLines(bool dtr, bool rts) = 0;
  // modem_bit values; a device without modem lines reports CTS, DSR and DCD on.
  virtual uint8_t ModemStatus() = 0;
  virtual void SetBreak(bool on) = 0;
  // The kernel's RS-485 mode, RTS raised before_ms and after_ms around
  // sending; false with the reason in error_text().
  virtual bool SetRs485(uint16_t, uint16_t) {
    SetError("not a local serial port");
    return false;
  }
  // Whether a device that went away may come back (a tty path can).
  virtual bool CanReopen() const { return false; }
  const char* error_text() const { return error_text_; }
  // A remark for the bottom row, once (settings a device cannot apply); nullptr: none.
  const char* TakeRemark() {
    if (!remark_pending_) return nullptr;
    remark_pending_ = false;
    return remark_;
  }

 protected:
  void SetError(const char* text);
  void SetRemark(const char* text);
  char error_text_[96] = "";
  char remark_[96] = "";
  bool remark_pending_ = false;
};

// A tty by path: raw mode, CLOCAL, CREAD, exclusive, close-on-exec.
class TtyDevice final : public SerialDevice {
 public:
  explicit TtyDevice(const char* path);
  ~TtyDevice() override { Close(); }
  TtyDevice(const TtyDevice&) = delete;
  TtyDevice& operator=(const TtyDevice&) = delete;

  uint8_t Open() override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  int Fd() const override { return fd_; }
  long Read(uint8_t* buffer, size_t size) override;
  long Write(const uint8_t* buffer, size_t size) override;
  bool OutputBusy() override;
  uint16_t TransmitBurst() const override { return has_modem_lines_ ? kFifoBytes : kLargestBurst; }
  void Configure(const LineFormat& format) override;
  void SetModemLines(bool dtr, bool rts) override;
  uint8_t ModemStatus() override;
  void SetBreak(bool on) override;
  bool SetRs485(uint16_t before_ms, uint16_t after_ms) override;
  bool CanReopen() const override { return true; }

 private:
  char path_[256] = "";
  int fd_ = -1;
  bool has_modem_lines_ = true;
};

// What is sent comes back, as through a loopback plug (TxD to RxD, RTS to CTS).
class LoopbackDevice final : public SerialDevice {
 public:
  uint8_t Open() override {
    open_ = true;
    return 0;
  }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  long Read(uint8_t* buffer, size_t size) override;
  long Write(const uint8_t* buffer, size_t size) override;
  bool InputWaiting() override { return count_ > 0; }
  void Configure(const LineFormat&) override {}
  void SetModemLines(bool, bool rts) override { rts_ = rts; }
  uint8_t ModemStatus() override {
    return static_cast<uint8_t>((rts_ ? modem_bit::kCts : 0) | modem_bit::kDsr | modem_bit::kDcd);
  }
  void SetBreak(bool) override {}

 private:
  static constexpr size_t kSize = 4096;
  uint8_t bytes_[kSize]{};
  size_t head_ = 0, count_ = 0;
  bool open_ = false;
  bool rts_ = false;
};

// An in-memory line for tests: the test feeds what the peer sends, reads what
// was written, and sets the modem lines. Two such lines can be cabled to each
// other; the cable holds a few bytes, as a UART's FIFO does.
class MemoryDevice final : public SerialDevice {
 public:
  static constexpr size_t kInputSize = 65536;

  uint8_t Open() override;
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  long Read(uint8_t* buffer, size_t size) override;
  long Write(const uint8_t* buffer, size_t size) override;
  bool OutputBusy() override { return busy; }
  uint16_t TransmitBurst() const override { return transmit_burst; }
  bool InputWaiting() override { return input_count_ > 0; }
  void Configure(const LineFormat& line) override {
    format = line;
    ++configure_count;
  }
  void SetModemLines(bool dtr_on, bool rts_on) override {
    dtr = dtr_on;
    rts = rts_on;
  }
  uint8_t ModemStatus() override {
    return static_cast<uint8_t>((cts ? modem_bit::kCts : 0) | modem_bit::kDsr | modem_bit::kDcd);
  }
  void SetBreak(bool on) override {
    breaking = on;
    if (on) ++break_count;
  }
  bool CanReopen() const override { return true; }

  // What the peer sends; returns the bytes taken (all unless the input is full).
  size_t Feed(const uint8_t* bytes, size_t size);
  size_t Feed(const char* text);
  // Cables this line's output to the other's input, with room for
  // cable_size bytes in flight.
  void CableTo(MemoryDevice* other, size_t cable_size) {
    peer_ = other;
    cable_size_ = cable_size;
  }
  size_t InputCount() const { return input_count_; }

  // The device state a test looks at or changes.
  uint8_t output[65536]{};
  size_t output_count = 0;
  LineFormat format{};
  int configure_count = 0;
  bool dtr = false, rts = false, cts = true, breaking = false;
  int break_count = 0;
  bool busy = false;     // the device's output buffer is full
  uint16_t transmit_burst = kFifoBytes;
  int writes = 0;  // writes that took bytes
  bool gone = false;     // reads and writes report the device gone
  bool missing = false;  // Open fails

 private:
  uint8_t input_[kInputSize]{};
  size_t input_head_ = 0, input_count_ = 0;
  MemoryDevice* peer_ = nullptr;
  size_t cable_size_ = 0;
  bool open_ = false;
};

}  // namespace peliotre
