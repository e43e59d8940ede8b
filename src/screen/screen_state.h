#pragma once
// ScreenState: window, attribute and mode flags of the one text screen. The
// cursor itself is kept by the cell store, which is both what the program
// knows and what the terminal shows.
#include <cstdint>

#include "screen/attributes.h"

namespace peliotre {

struct TextWindow {
  uint8_t top = 0;
  uint8_t bottom = 24;
  uint8_t left = 0;
  uint8_t right = 79;
  bool operator==(const TextWindow&) const = default;
};

struct ScreenState {
  uint8_t saved_cursor_row = 0;
  uint8_t saved_cursor_column = 0;
  uint8_t graphic_mode = 0;   // 1: 81h-9Fh and E0h-FFh are single characters
  uint8_t cursor_hidden = 0;
  TextWindow window{};
  TextWindow default_window{0, 23, 0, 79};
  DisplayAttribute current_attribute = 0x0F;
  DisplayAttribute frame_attribute = 0;
  uint8_t no_wrap = 0;        // output stays in the right column (line editor)
  uint8_t pending_wrap = 0;   // the last character filled the right column
};

}  // namespace peliotre
