#pragma once
// Every message of the script language goes through here: to the screen
// (inside the " Program reading" window while one is open) or to the sink
// that the checker tool or a test installed.
#include <cstdint>

namespace peliotre {

struct System;

void Say(System& system, const char* text);
// At most n bytes of a text, up to its stop byte or 0.
void SayPart(System& system, const uint8_t* text, unsigned n, uint8_t stop);
// A value as five decimal digits with leading zeros, then CR LF.
void SayFiveDigits(System& system, uint16_t value);
// A text in red on a line of its own (at most 21 characters, up to the stop
// byte), as names and failing lines are shown.
void SayInRed(System& system, const uint8_t* text, uint8_t stop);

// The beep of a file error (not when the messages go to a sink).
void SayBeep(System& system);

// The framed " Program reading" window of the loader.
void OpenReadingWindow(System& system);
void CloseReadingWindow(System& system);

// The keyword in red reverse followed by "mistake is found in the command".
void SayCommandMistake(System& system, const char* keyword);

// Why the current command failed, in words for the checker (noted during
// the check pass only); the first reason noted for a command stands.
void NoteFault(System& system, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Why the loader refused the program, and at which source line (0: none).
void NoteLoadFault(System& system, unsigned source_line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// A sink that writes the messages as plain text: escape sequences dropped,
// CR LF as one line end. Used by the checker tool.
void PlainTextWriter(void* context, const char* text);

}  // namespace peliotre
