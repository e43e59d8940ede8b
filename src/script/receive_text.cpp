/*
 * Keeps each port's received characters in a doubled ring and turns a pause after them into an
 * event. A received byte is appended and sets the activity flag; turns without a byte then poll
 * the silence timer until it expires. The appended and edits counters let a repeated search skip
 * text it has already covered.
 */
#include "script/receive_text.h"

#include "core/system.h"

namespace peliotre {

namespace {

constexpr unsigned kSlotMask = kReceiveTextSize - 1;

void StoreSlot(ReceiveText& text, unsigned slot, uint8_t byte) {
  text.ring[slot] = byte;
  text.ring[slot + kReceiveTextSize] = byte;
}

ReceiveText& ReceiveOf(System& system, int port) { return system.script.receive[port & 1]; }

}  // namespace

void AppendReceived(ReceiveText& text, uint8_t character) {
  // At start 10 with 1,023 characters, the new one goes to slot 9, start moves to 11 and the 0
  // byte overwrites the dropped character in slot 10.
  unsigned slot = (text.start + text.count) & kSlotMask;
  if (text.count < kReceiveTextLimit) {
    ++text.count;
  } else {
    text.start = static_cast<uint16_t>((text.start + 1) & kSlotMask);
  }
  StoreSlot(text, slot, character);
  StoreSlot(text, (slot + 1) & kSlotMask, 0);
  ++text.appended;
}

void DropReceivedFront(ReceiveText& text, unsigned n) {
  if (n > text.count) n = text.count;
  text.start = static_cast<uint16_t>((text.start + n) & kSlotMask);
  text.count = static_cast<uint16_t>(text.count - n);
  // Text positions have shifted, so this makes older search marks void.
  ++text.edits;
}

void ClearReceived(ReceiveText& text) {
  text.count = 0;
  StoreSlot(text, text.start, 0);
  text.activity = false;
  text.reception_event = false;
  ++text.edits;
}

unsigned SearchStart(const ReceiveText& text, const SearchMark& mark, unsigned pattern_length) {
  if (!mark.valid || mark.edits != text.edits) return 0;
  // Unsigned subtraction stays right when the counter wraps. With 100 characters, 10 of them new,
  // and a 5-byte pattern, the search starts at 90 - 4 = 86.
  uint32_t fresh = text.appended - mark.appended;
  unsigned first_fresh = fresh >= text.count ? 0 : text.count - fresh;
  // Each pattern element matches one character, so a match is at most as
  // long as the pattern's bytes.
  unsigned reach = pattern_length > 0 ? pattern_length - 1 : 0;
  return first_fresh > reach ? first_fresh - reach : 0;
}

void MarkSearched(const ReceiveText& text, SearchMark& mark) {
  mark.appended = text.appended;
  mark.edits = text.edits;
  mark.valid = true;
}

void RestartSilence(System& system, int port) { ResetHundredthsTimer(ReceiveOf(system, port).silence); }

void CaptureReceived(System& system, int port, uint8_t byte) {
  ReceiveText& text = ReceiveOf(system, port);
  // A 0 byte would end the text early for its readers.
  if (byte == 0) return;
  AppendReceived(text, byte);
  text.activity = true;
}

void CaptureNothing(System& system, int port) {
  ReceiveText& text = ReceiveOf(system, port);
  // Without characters since the last event there is nothing to raise, and
  // the character that sets the activity flag restarts the timer anyway: the
  // clock need not be read.
  if (!text.activity) return;
  HundredthsTimer& silence = text.silence;
  if (silence.state != HundredthsTimer::kExpired) {
    // Copied at each poll, so a changed quiet time also applies to a silence already running.
    silence.limit = text.quiet_time;
    PollHundredthsTimer(silence, system.platform.clock);
  }
  if (silence.state == HundredthsTimer::kExpired && text.activity) {
    // Clearing the flag limits a silence to one event until more characters arrive.
    text.activity = false;
    text.reception_event = true;
  }
}

void ResetReceiveTexts(System& system) {
  for (ReceiveText& text : system.script.receive) {
    ClearReceived(text);
    text.quiet_time = kDefaultQuietTime;
  }
}

}  // namespace peliotre
