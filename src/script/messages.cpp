/*
 * Routes script messages to an installed sink or to the screen, and records why a command or a
 * load failed. SayPart, SayFiveDigits and SayInRed pass through Say, which looks at the loader's
 * silent flag first, then at the sink, then at whether the reading window is open. Opening that
 * window keeps the previous text window in the loader state and closing it puts that back, so the
 * two calls belong in pairs. The fault reasons are only stored here, not shown.
 */
#include "script/messages.h"

#include <cstdarg>
#include <cstdio>

#include "core/system.h"
#include "screen/display.h"
#include "screen/video.h"
#include "ui/choice_dialog.h"

namespace peliotre {

namespace {

constexpr unsigned kShownLength = 21;
constexpr unsigned kIndent = 5;
constexpr uint8_t kRedReverse = 22;
// The " Program reading" window, rows and columns counted from 1.
constexpr uint8_t kWindowTop = 1, kWindowLeft = 1, kWindowBottom = 14, kWindowRight = 64;

}  // namespace

void Say(System& system, const char* text) {
  if (system.script.loader.silent) return;
  MessageSink& sink = system.script.sink;
  if (sink.write != nullptr) {
    sink.write(sink.context, text);
    return;
  }
  Screen& screen = system.screen;
  if (!system.script.loader.window_open) {
    PutString(screen, text);
    return;
  }
  // Inside the reading window every line starts five columns in.
  for (const char* p = text; *p != 0; ++p) {
    uint8_t byte = static_cast<uint8_t>(*p);
    CursorPosition cursor = GetCursor(screen);
    // CR and LF are left out so that an empty line does not move the cursor first. With the
    // window's left column at 1, the first other byte of a line lands in column 6.
    if (byte != '\r' && byte != '\n' && cursor.column == screen.state.window.left) {
      SetCursor(screen, cursor.row, static_cast<int>(screen.state.window.left + kIndent));
    }
    DisplayByte(screen, byte);
  }
}

void SayPart(System& system, const uint8_t* text, unsigned n, uint8_t stop) {
  char part[kStringSize + 1];
  unsigned i = 0;
  // The copy stops at whichever limit comes first, and the extra byte of the array keeps room for
  // the closing 0.
  for (; i < n && i < kStringSize && text[i] != 0 && text[i] != stop; ++i) part[i] = static_cast<char>(text[i]);
  part[i] = 0;
  Say(system, part);
}

void SayFiveDigits(System& system, uint16_t value) {
  NumberText digits;
  FiveDecimalDigits(digits, value);
  Say(system, digits.text);
}

void SayInRed(System& system, const uint8_t* text, uint8_t stop) {
  Say(system, "\r\n\x1b[31m");
  SayPart(system, text, kShownLength, stop);
  Say(system, "\r\n\x1b[m");
}

void SayBeep(System& system) {
  if (system.script.sink.write == nullptr) Beep(system.screen);
}

void OpenReadingWindow(System& system) {
  LoaderState& loader = system.script.loader;
  Screen& screen = system.screen;
  const TextWindow& window = screen.state.window;
  // The order is top, bottom, left, right, as CloseReadingWindow hands them back. They must be
  // read before SetTextWindow below changes the window.
  loader.saved_window[0] = window.top;
  loader.saved_window[1] = window.bottom;
  loader.saved_window[2] = window.left;
  loader.saved_window[3] = window.right;
  DrawBox(system, kWindowTop, kWindowLeft, kWindowBottom, kWindowRight, " Program reading",
          colour_code::kCyanReverse);
  // The window's inside, counted from 0.
  SetTextWindow(screen, kWindowTop, kWindowBottom - 2, kWindowLeft, kWindowRight - 2);
  SetCursor(screen, kWindowTop, kWindowLeft);
  loader.window_open = true;
}

void CloseReadingWindow(System& system) {
  LoaderState& loader = system.script.loader;
  const uint8_t* saved = loader.saved_window;
  SetTextWindow(system.screen, saved[0], saved[1], saved[2], saved[3]);
  loader.window_open = false;
}

void SayCommandMistake(System& system, const char* keyword) {
  MessageSink& sink = system.script.sink;
  if (sink.write != nullptr) {
    Say(system, "\x1b[41m");
    Say(system, keyword);
    Say(system, "mistake is found in the command\r\n");
    Say(system, "\x1b[m");
    return;
  }
  Screen& screen = system.screen;
  // The attribute is put back by hand at the end, because the screen path sets a colour code
  // instead of sending escape sequences.
  DisplayAttribute saved = screen.state.current_attribute;
  CursorPosition cursor = GetCursor(screen);
  SetCursor(screen, cursor.row, IsWindowedLoad(system.script.loader.mode) ? static_cast<int>(kIndent) : 0);
  SetColourCode(screen, kRedReverse, 1);
  PutString(screen, keyword);
  PutString(screen, "mistake is found in the command\r\n");
  screen.state.current_attribute = saved;
}

void NoteFault(System& system, const char* format, ...) {
  // Only the check pass reports reasons; a running program's errors are
  // handled by the program.
  char* reason = system.script.state.fault_reason;
  // A reason already present blocks later ones, so the buffer has to be emptied before another
  // command can note its own.
  if (!system.script.state.checking || reason[0] != 0) return;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(reason, sizeof system.script.state.fault_reason, format, arguments);
  va_end(arguments);
}

void NoteLoadFault(System& system, unsigned source_line, const char* format, ...) {
  LoaderState& loader = system.script.loader;
  loader.fault_line = static_cast<uint16_t>(source_line);
  va_list arguments;
  va_start(arguments, format);
  // Unlike NoteFault this replaces an earlier reason; a text too long for the buffer is cut.
  std::vsnprintf(loader.fault_reason, sizeof loader.fault_reason, format, arguments);
  va_end(arguments);
}

void PlainTextWriter(void* context, const char* text) {
  auto* out = static_cast<std::FILE*>(context);
  for (const char* p = text; *p != 0; ++p) {
    char c = *p;
    if (c == '\x1b') {
      // An escape sequence: ESC [ parameters and one final letter.
      if (p[1] == '[') {
        // For ESC [31m this steps to the 3, the loop stops on the m, and the outer loop moves past
        // it.
        p += 2;
        while (*p != 0 && !((*p >= '@' && *p <= '~'))) ++p;
        // Stopping here keeps the outer loop from stepping beyond the closing 0 when a sequence is
        // cut short.
        if (*p == 0) return;
      }
      continue;
    }
    if (c == '\r') continue;
    std::fputc(c, out);
  }
}

}  // namespace peliotre
