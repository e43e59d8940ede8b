#pragma once
// The key reader's record.
#include <cstdint>

namespace peliotre {

struct KeyReaderState {
  uint8_t owed_key = 0;  // second code of the last key, still to deliver
};

}  // namespace peliotre
