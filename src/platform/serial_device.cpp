/*
 * Moves a serial port's bytes through a real tty or through ring buffers in memory. The devices
 * share one convention: Open returns 0 or 1, while Read and Write return the bytes moved, 0 when
 * nothing can move now, or kDeviceGone. For a tty, Open puts the line into raw mode and finds out
 * whether it has modem lines, and the later methods depend on both. Configure then changes speed
 * and framing on top of that mode, so it has effect only after Open.
 */
#include "platform/serial_device.h"

#include <fcntl.h>
#include <sys/file.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/tty_speed.h"

namespace peliotre {

void SerialDevice::SetError(const char* text) { std::snprintf(error_text_, sizeof error_text_, "%s", text); }

void SerialDevice::SetRemark(const char* text) {
  std::snprintf(remark_, sizeof remark_, "%s", text);
  remark_pending_ = true;
}

namespace {

// Bytes in the device's output buffer above which the transmitter counts as
// busy: enough to keep 115200 baud going between the I/O thread's looks,
// few enough that an XOFF from the peer stops us soon.
constexpr int kOutputBusyBytes = 64;

speed_t SpeedOf(uint32_t baud) {
  switch (baud) {
    case 75: return B75;
    case 150: return B150;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;  // no constant: set by the arbitrary-rate interface
  }
}

}  // namespace

TtyDevice::TtyDevice(const char* path) { std::snprintf(path_, sizeof path_, "%s", path); }

uint8_t TtyDevice::Open() {
  if (fd_ >= 0) return 0;
  // Close-on-exec: a child started from the DOS shell must not inherit the line.
  int fd = open(path_, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    SetError(std::strerror(errno));
    return 1;
  }
  if (!isatty(fd)) {
    close(fd);
    SetError("not a terminal device");
    return 1;
  }
  // Exclusive: TIOCEXCL refuses later opens, the lock tells programs that
  // look for it (and root, whom TIOCEXCL does not stop).
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    SetError("in use by another program");
    return 1;
  }
  ioctl(fd, TIOCEXCL);
  termios mode{};
  if (tcgetattr(fd, &mode) != 0) {
    SetError(std::strerror(errno));
    close(fd);
    return 1;
  }
  cfmakeraw(&mode);
  mode.c_cflag |= CLOCAL | CREAD;
  // With CRTSCTS off the kernel does not hold output for CTS, and with HUPCL off closing the
  // device does not drop the modem lines.
  mode.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | HUPCL);
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  // With VMIN at 1 an empty non-blocking read fails with EAGAIN. With VMIN at 0 it could return 0,
  // which Read takes for a hang-up.
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &mode);
  int lines = 0;
  // This call doubles as a probe: a device that refuses it, such as a pty, is treated as having no
  // modem lines from here on.
  has_modem_lines_ = ioctl(fd, TIOCMGET, &lines) == 0;
  // fd_ is set only once nothing more can fail, so each error path above closes the local
  // descriptor and leaves the device closed.
  fd_ = fd;
  error_text_[0] = '\0';
  return 0;
}

void TtyDevice::Close() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
}

long TtyDevice::Read(uint8_t* buffer, size_t size) {
  if (fd_ < 0) return kDeviceGone;
  ssize_t n = read(fd_, buffer, size);
  if (n > 0) return n;
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  // End of file (hang-up) or EIO (the pty's other end closed, the adapter pulled).
  SetError(n == 0 ? "hang-up" : std::strerror(errno));
  return kDeviceGone;
}

long TtyDevice::Write(const uint8_t* buffer, size_t size) {
  if (fd_ < 0) return kDeviceGone;
  ssize_t n = write(fd_, buffer, size);
  // This may be less than size; the caller still holds the bytes that were not taken.
  if (n >= 0) return n;
  if (errno == EAGAIN || errno == EINTR) return 0;
  SetError(std::strerror(errno));
  return kDeviceGone;
}

bool TtyDevice::OutputBusy() {
  // A pty counts nothing in its output queue: asking would only cost a call.
  int queued = 0;
  if (fd_ < 0 || !has_modem_lines_ || ioctl(fd_, TIOCOUTQ, &queued) != 0) return false;
  // Exactly 64 queued bytes do not count as busy, 65 do. At 115200 baud and 10 bits a byte, 64
  // bytes last about 5.6 ms.
  return queued > kOutputBusyBytes;
}

void ApplyLineFormat(termios& mode, const LineFormat& format) {
  speed_t speed = SpeedOf(format.baud);
  if (speed == B0) speed = B115200;  // until the arbitrary rate replaces it
  cfsetispeed(&mode, speed);
  cfsetospeed(&mode, speed);
  // The old framing must be cleared first: CS7 and CS8 share bits, so adding CS7 to a mode already
  // at CS8 would leave 8 data bits.
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
  mode.c_cflag |= format.data_bits == 7 ? CS7 : CS8;
  // Parity 0 is none, 1 is odd, and other values give even, since PARENB without PARODD means
  // even.
  if (format.parity != 0) mode.c_cflag |= PARENB;
  if (format.parity == 1) mode.c_cflag |= PARODD;
  if (format.stop_bits == 2) mode.c_cflag |= CSTOPB;
  mode.c_cflag |= CLOCAL | CREAD;
}

void TtyDevice::Configure(const LineFormat& format) {
  termios mode{};
  // Starting from the current settings keeps the raw mode that Open set.
  if (fd_ < 0 || tcgetattr(fd_, &mode) != 0) return;
  ApplyLineFormat(mode, format);
  tcsetattr(fd_, TCSANOW, &mode);
  // This must follow tcsetattr, which would otherwise put the placeholder speed back over the
  // arbitrary rate.
  if (SpeedOf(format.baud) == B0 && !SetArbitrarySpeed(fd_, format.baud)) {
    char text[96];
    std::snprintf(text, sizeof text, "%u baud refused: %s", static_cast<unsigned>(format.baud), std::strerror(errno));
    SetRemark(text);
  }
}

void TtyDevice::SetModemLines(bool dtr, bool rts) {
  if (fd_ < 0 || !has_modem_lines_) return;
  // Each line lands in exactly one mask: DTR on with RTS off sets TIOCM_DTR and clears TIOCM_RTS,
  // and other modem bits stay untouched.
  int on = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
  int off = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
  if (on) ioctl(fd_, TIOCMBIS, &on);
  if (off) ioctl(fd_, TIOCMBIC, &off);
}

uint8_t TtyDevice::ModemStatus() {
  int lines = 0;
  if (fd_ < 0 || !has_modem_lines_ || ioctl(fd_, TIOCMGET, &lines) != 0) {
    // Without readable lines the peer is reported as present and ready, so software that waits for
    // CTS or carrier can go on.
    return modem_bit::kCts | modem_bit::kDsr | modem_bit::kDcd;
  }
  return static_cast<uint8_t>(((lines & TIOCM_CTS) ? modem_bit::kCts : 0) |
                              ((lines & TIOCM_DSR) ? modem_bit::kDsr : 0) |
                              ((lines & TIOCM_RI) ? modem_bit::kRi : 0) |
                              ((lines & TIOCM_CD) ? modem_bit::kDcd : 0));
}

bool TtyDevice::SetRs485(uint16_t before_ms, uint16_t after_ms) {
  serial_rs485 mode{};
  // RTS is active while sending; the two delays, in milliseconds, hold it before the first byte
  // and after the last.
  mode.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
  mode.delay_rts_before_send = before_ms;
  mode.delay_rts_after_send = after_ms;
  if (fd_ >= 0 && ioctl(fd_, TIOCSRS485, &mode) == 0) return true;
  SetError(fd_ < 0 ? "not open" : std::strerror(errno));
  return false;
}

void TtyDevice::SetBreak(bool on) {
  if (fd_ >= 0) ioctl(fd_, on ? TIOCSBRK : TIOCCBRK);
}

long LoopbackDevice::Read(uint8_t* buffer, size_t size) {
  if (!open_) return kDeviceGone;
  size_t n = std::min(size, count_);
  // The oldest byte lies count_ places behind head_; adding kSize first keeps the unsigned index
  // from going below zero. With head_ at 2 and count_ at 5, reading starts at kSize - 3.
  for (size_t i = 0; i < n; ++i) buffer[i] = bytes_[(head_ + kSize - count_ + i) % kSize];
  count_ -= n;
  return static_cast<long>(n);
}

long LoopbackDevice::Write(const uint8_t* buffer, size_t size) {
  if (!open_) return kDeviceGone;
  // Only what fits is taken, so unread bytes are not overwritten and the caller sees a short
  // count.
  size_t n = std::min(size, kSize - count_);
  for (size_t i = 0; i < n; ++i) {
    bytes_[head_] = buffer[i];
    head_ = (head_ + 1) % kSize;
  }
  count_ += n;
  return static_cast<long>(n);
}

uint8_t MemoryDevice::Open() {
  if (missing || gone) {
    SetError("No such file or directory");
    return 1;
  }
  open_ = true;
  return 0;
}

long MemoryDevice::Read(uint8_t* buffer, size_t size) {
  if (!open_ || gone) return kDeviceGone;
  size_t n = std::min(size, input_count_);
  size_t tail = (input_head_ + kInputSize - input_count_) % kInputSize;
  for (size_t i = 0; i < n; ++i) buffer[i] = input_[(tail + i) % kInputSize];
  input_count_ -= n;
  return static_cast<long>(n);
}

long MemoryDevice::Write(const uint8_t* buffer, size_t size) {
  if (!open_ || gone) return kDeviceGone;
  // Zero, unlike kDeviceGone, tells the sender to keep its bytes and try later.
  if (busy) return 0;
  if (peer_) {
    // The cable holds at most cable_size_ unread bytes at the peer: a size of 16 with 10 unread
    // leaves room for 6. The comparison keeps the subtraction from wrapping when the peer holds
    // more.
    size_t room = cable_size_ > peer_->input_count_ ? cable_size_ - peer_->input_count_ : 0;
    return static_cast<long>(peer_->Feed(buffer, std::min(size, room)));
  }
  size_t n = std::min(size, sizeof output - output_count);
  std::memcpy(output + output_count, buffer, n);
  output_count += n;
  // Only writes that stored something are counted, so calls against a full output leave the number
  // alone.
  if (n > 0) ++writes;
  return static_cast<long>(n);
}

// Bytes beyond the free room are not stored; the return value tells how many were. A linked
// device's Write passes this count on to its sender.
size_t MemoryDevice::Feed(const uint8_t* bytes, size_t size) {
  size_t n = std::min(size, kInputSize - input_count_);
  for (size_t i = 0; i < n; ++i) {
    input_[input_head_] = bytes[i];
    input_head_ = (input_head_ + 1) % kInputSize;
  }
  input_count_ += n;
  return n;
}

size_t MemoryDevice::Feed(const char* text) {
  // strlen stops at the first zero, so input containing zero bytes has to use the other overload.
  return Feed(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

}  // namespace peliotre
