#pragma once
// What a running program sees of each port's received text: the newest
// characters, the receive-activity flag, the silence timer and the
// ReceptionEvent it raises.
#include <cstdint>

#include "common/timers.h"

namespace peliotre {

struct System;

inline constexpr unsigned kReceiveTextSize = 1024;   // ReceiveTextBuffer, its 0 byte included
inline constexpr unsigned kReceiveTextLimit = 1023;  // characters held at most
inline constexpr uint16_t kDefaultQuietTime = 35;    // hundredths of a second

// The ReceiveTextBuffer is a ring whose every slot is stored twice, at k and
// at k + 1024: the window from start always reads as one 0-terminated text,
// so a full buffer drops its oldest character by moving start, not by
// shifting 1,023 bytes.
struct ReceiveText {
  uint8_t ring[2 * kReceiveTextSize] = {};
  uint16_t start = 0;
  uint16_t count = 0;            // ReceiveCount, also the write index
  bool activity = false;         // characters arrived since the last event
  bool reception_event = false;  // ReceptionEvent: the line fell silent
  uint16_t quiet_time = kDefaultQuietTime;  // QuietTime, 0..999 hundredths
  HundredthsTimer silence;
  uint32_t appended = 0;  // characters ever appended (wraps)
  uint32_t edits = 0;     // clears and removals from the front (wraps)
};

// A wait that searches the same pattern turn after turn need only look at
// where a match could take in the characters appended since its last
// search: the mark remembers how far that was.
struct SearchMark {
  uint32_t appended = 0;
  uint32_t edits = 0;
  bool valid = false;
};

// The first text index a search for a pattern of that many bytes must try.
unsigned SearchStart(const ReceiveText& text, const SearchMark& mark, unsigned pattern_length);
void MarkSearched(const ReceiveText& text, SearchMark& mark);

// The received text from its oldest character, followed by a 0 byte; at
// least 1,024 bytes may be read from it.
inline const uint8_t* ReceivedText(const ReceiveText& text) { return text.ring + text.start; }
inline bool ReceivedEmpty(const ReceiveText& text) { return text.count == 0; }

// A character appended; at 1,023 characters the oldest one is dropped.
void AppendReceived(ReceiveText& text, uint8_t character);
// The first n characters removed (n at most the count).
void DropReceivedFront(ReceiveText& text, unsigned n);
// ClearReceived: the text emptied, the activity flag and the event cleared.
void ClearReceived(ReceiveText& text);

// The hand-offs of a port's receive path while a program runs: a byte
// arrived (the silence timer restarts), the byte itself (00h is ignored),
// and a turn without a byte (the silence timer runs and may raise the
// ReceptionEvent).
void RestartSilence(System& system, int port);
void CaptureReceived(System& system, int port, uint8_t byte);
void CaptureNothing(System& system, int port);

// Start-up and load: both texts emptied, both quiet times 35 hundredths.
void ResetReceiveTexts(System& system);

}  // namespace peliotre
