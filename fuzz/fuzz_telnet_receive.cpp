// Whatever a console server sends, cut into reads of any length, through
// the Telnet receive path, with our own commands and data in between: no
// access outside a buffer, never more data out than came in, the output
// queue and the data held behind settings within their sizes, and every
// byte value of our data escaped (into one or the other).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/telnet_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using peliotre::TelnetCodec;
  TelnetCodec codec;
  uint32_t now = 0;
  codec.Start(now);
  uint8_t read[256];
  size_t i = 0;
  while (i < size) {
    // Each round: one control byte says how long the read is and what the
    // client does after it.
    uint8_t control = data[i++];
    size_t length = control & 0x3F;
    if (length > size - i) length = size - i;
    for (size_t k = 0; k < length; ++k) read[k] = data[i + k];
    i += length;
    size_t kept = codec.Receive(read, length);
    if (kept > length) std::abort();
    switch (control >> 6) {
      case 0: codec.Consume(codec.OutputCount()); break;  // the socket took all
      case 1: codec.SetFormat(peliotre::LineFormat{static_cast<uint32_t>(control) * 0x01010101u, 8, 0, 1}, control & 1); break;
      case 2: {
        size_t before = codec.OutputCount() + codec.HeldDataCount();
        size_t taken = codec.Send(read, length);
        size_t iacs = 0;
        for (size_t k = 0; k < taken; ++k) iacs += read[k] == peliotre::telnet::kIac;
        size_t after = codec.OutputCount() + codec.HeldDataCount();
        if (taken > length || after != before + taken + iacs) std::abort();
        break;
      }
      case 3:
        now += 300;
        codec.Tick(now);
        codec.SetModemLines(control & 1, control & 2);
        codec.SetBreak(control & 4);
        break;
    }
    if (codec.OutputCount() > TelnetCodec::kOutputSize || codec.HeldDataCount() > TelnetCodec::kOutputSize / 2)
      std::abort();
  }
  return 0;
}
