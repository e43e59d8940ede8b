/*
 * Couples the socket connection to the Telnet codec. Calls that queue output in the codec are
 * followed by Flush, which passes on as much as the socket takes; received bytes are decoded in
 * the caller's own buffer. Read and ModemStatus run Tick, which gives the codec its time.
 */
#include "platform/telnet_device.h"

#include <time.h>

namespace peliotre {

namespace {

// Monotonic milliseconds cut to 32 bits, so the value starts again from 0 after about 49.7 days.
uint32_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1'000'000);
}

}  // namespace

uint8_t TelnetDevice::Open() {
  uint8_t result = connection_.Open(error_text_, sizeof error_text_);
  if (result != kOpened) return result;
  codec_.Start(NowMs());
  Flush();
  return kOpened;
}

bool TelnetDevice::Flush() {
  while (codec_.OutputCount() > 0) {
    long n = connection_.Write(codec_.Output(), codec_.OutputCount(), error_text_, sizeof error_text_);
    if (n < 0) return false;
    // The socket takes no more for now: the rest stays queued for a later Flush, which is no
    // failure.
    if (n == 0) break;
    codec_.Consume(static_cast<size_t>(n));
  }
  return true;
}

void TelnetDevice::Tick() {
  codec_.Tick(NowMs());
  if (!told_ && codec_.ComPortRefused()) {
    told_ = true;
    SetRemark("rfc2217: the server refused COM-PORT, settings apply to nothing");
  }
}

long TelnetDevice::Read(uint8_t* buffer, size_t size) {
  Tick();
  long n = connection_.Read(buffer, size, error_text_, sizeof error_text_);
  if (n <= 0) return n;
  size_t data = codec_.Receive(buffer, static_cast<size_t>(n));
  // Decoding may have queued answers to the server, so they leave here. The result is 0 when the
  // bytes read held only Telnet commands.
  if (!Flush()) return kDeviceGone;
  return static_cast<long>(data);
}

long TelnetDevice::Write(const uint8_t* buffer, size_t size) {
  if (!IsOpen() || !Flush()) return kDeviceGone;
  size_t taken = codec_.Send(buffer, size);
  if (!Flush()) return kDeviceGone;
  return static_cast<long>(taken);
}

// Held data goes at the Tick of the round's ModemStatus, just before this.
bool TelnetDevice::OutputBusy() {
  Flush();
  return codec_.OutputCount() > 0 || codec_.DataHeld();
}

int TelnetDevice::RoundDueInMs() { return codec_.HeldDataDueInMs(NowMs()); }

void TelnetDevice::Configure(const LineFormat& format) {
  codec_.SetFormat(format, format.hardware_flow);
  Flush();
}

void TelnetDevice::SetModemLines(bool dtr, bool rts) {
  codec_.SetModemLines(dtr, rts);
  Flush();
}

uint8_t TelnetDevice::ModemStatus() {
  Tick();
  return codec_.ModemState();
}

void TelnetDevice::SetBreak(bool on) {
  codec_.SetBreak(on);
  Flush();
}

}  // namespace peliotre
