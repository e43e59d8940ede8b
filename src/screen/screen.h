#pragma once
// The screen subsystem's state: cells, ScreenState, window slots, snapshot
// and the escape-sequence parser.
#include "platform/cell_store.h"

namespace peliotre {

struct Screen {
  CellStore cells;
};

}  // namespace peliotre
