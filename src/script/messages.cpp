#include "script/messages.h"

#include <cstdio>

#include "core/main_loop.h"
#include "core/system.h"
#include "screen/display.h"
#include "serial/terminal_mode.h"

namespace peliotre {

namespace {

constexpr unsigned kShownLength = 21;

}  // namespace

void Say(System& system, const char* text) {
  MessageSink& sink = system.script.sink;
  if (sink.write != nullptr) {
    sink.write(sink.context, text);
    return;
  }
  PutString(system.screen, text);
}

void SayPart(System& system, const uint8_t* text, unsigned n, uint8_t stop) {
  char part[kStringSize + 1];
  unsigned i = 0;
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
  if (system.script.sink.write == nullptr) system.platform.speaker.Beep();
}

void OpenReadingWindow(System& system) { system.script.loader.window_open = true; }

void CloseReadingWindow(System& system) { system.script.loader.window_open = false; }

void SaveWholeScreen(System&) {}

void RestoreWholeScreen(System&) {}

void SayCommandMistake(System& system, const char* keyword) {
  Say(system, "\x1b[41m");
  Say(system, keyword);
  Say(system, "mistake is found in the command\r\n");
  Say(system, "\x1b[m");
}

void WaitForAnyKey(System& system) {
  while (!system.exit_requested) {
    BackgroundStep(system);
    if (ReadKeyCode(system) != 0) return;
    system.platform.idle.Wait(10);
  }
}

void PlainTextWriter(void* context, const char* text) {
  auto* out = static_cast<std::FILE*>(context);
  for (const char* p = text; *p != 0; ++p) {
    char c = *p;
    if (c == '\x1b') {
      // An escape sequence: ESC [ parameters and one final letter.
      if (p[1] == '[') {
        p += 2;
        while (*p != 0 && !((*p >= '@' && *p <= '~'))) ++p;
        if (*p == 0) return;
      }
      continue;
    }
    if (c == '\r') continue;
    std::fputc(c, out);
  }
}

}  // namespace peliotre
