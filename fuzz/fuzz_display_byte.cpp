// Any byte stream through DisplayByte: no crash, no access outside the
// cells, the cursor on the screen, the window as it was. The first byte
// chooses the window and the modes, so narrow windows and no-wrap are
// covered too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/speaker.h"
#include "screen/display.h"
#include "screen/screen.h"
#include "screen/video.h"
#include "screen/window_slots.h"

namespace {

struct WindowChoice {
  uint8_t top, bottom, left, right;
};

// Windows at least nine columns wide: a wrapping TAB goes to left + 8.
constexpr WindowChoice kWindows[] = {{0, 23, 0, 79}, {0, 24, 0, 79}, {1, 22, 0, 79}, {23, 23, 0, 79},
                                     {5, 10, 20, 40}, {0, 0, 71, 79}, {12, 12, 0, 8}, {24, 24, 0, 79}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static peliotre::TestClock clock;
  static peliotre::CountingSpeaker speaker;
  static bool beep_off = false;
  static bool bright_background = false;
  peliotre::Screen screen{speaker, clock, beep_off, bright_background};
  const WindowChoice& w = kWindows[data[0] & 7];
  peliotre::SetTextWindow(screen, w.top, w.bottom, w.left, w.right);
  screen.state.no_wrap = (data[0] >> 3) & 1;
  bright_background = (data[0] >> 4) & 1;
  if ((data[0] >> 5) & 1) peliotre::DefineWindowSlot(screen, 1, w.top, w.bottom, w.left, w.right, 1);
  peliotre::SetCursor(screen, w.top, w.left);
  for (size_t i = 1; i < size; ++i) {
    peliotre::DisplayByte(screen, data[i]);
    peliotre::CursorPosition cursor = peliotre::GetCursor(screen);
    if (!peliotre::CellStore::Inside(cursor.row, cursor.column)) std::abort();
  }
  const peliotre::TextWindow& now = screen.state.window;
  if (now.top != w.top || now.bottom != w.bottom || now.left != w.left || now.right != w.right) std::abort();
  return 0;
}
