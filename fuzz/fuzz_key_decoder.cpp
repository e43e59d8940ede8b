// Any bytes a terminal could send through the key decoder: no overflow of a
// numeric parameter, no access outside its buffer, every owed byte taken.
#include <cstddef>
#include <cstdint>

#include "platform/keyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  peliotre::KeySequenceDecoder decoder;
  uint16_t key = 0;
  for (size_t i = 0; i < size; ++i) {
    decoder.Feed(data[i], &key);
    while (decoder.TakeOwed(&key)) {
    }
  }
  decoder.Flush(&key);
  return 0;
}
