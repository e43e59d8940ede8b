#pragma once
// The screen subsystem's state: cells, ScreenState, window slots, snapshot
// and the escape-sequence parser.
#include "platform/cell_store.h"
#include "screen/escape_parser.h"
#include "screen/hex_rows.h"
#include "screen/history_ring.h"
#include "screen/screen_state.h"
#include "screen/snapshot.h"
#include "screen/window_slots.h"

namespace peliotre {

class Clock;
class Speaker;

struct Screen {
  Screen() = default;
  // beep_off and bright_background are the start-up option flags, read
  // whenever used so that later changes take effect.
  Screen(Speaker& bell, Clock& time, const bool& beep_off_flag, const bool& bright_background_flag)
      : speaker(&bell), clock(&time), beep_off(&beep_off_flag), bright_background(&bright_background_flag) {}

  CellStore cells;
  ScreenState state;
  WindowSlots slots;
  ScreenSnapshot snapshot;
  EscapeParser parser;
  HistoryRing history;
  HexRows hex;
  // A full-screen view (the history) shown instead of the cells, which keep
  // taking what arrives; nullptr: the cells are shown.
  const CellStore* cover = nullptr;

  Speaker* speaker = nullptr;
  Clock* clock = nullptr;
  const bool* beep_off = nullptr;
  const bool* bright_background = nullptr;
};

}  // namespace peliotre
