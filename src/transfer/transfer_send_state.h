#pragma once
// The part of the transfer state that only the send uses.
#include <cstdint>

namespace peliotre {

struct TransferSendState {
  uint16_t total_blocks = 0;  // "Number of blocks: " on the status panel
};

}  // namespace peliotre
