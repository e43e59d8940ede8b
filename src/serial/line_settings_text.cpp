/*
 * Converts line settings to and from their text forms, and moves them between the shared working
 * copy and the ports' stored settings. A settings text is split at commas, and each item changes
 * one part of a scratch LineSettings that replaces the real one only when the whole text is valid.
 * ParseSettingsText runs this on the working copy in system.line_work, and its mode decides
 * whether the result is dropped, kept there, or also applied to a port and stored.
 */
#include "serial/line_settings_text.h"

#include <cstdio>
#include <cstring>

#include "common/text_ops.h"
#include "core/system.h"
#include "serial/uart.h"

namespace peliotre {
namespace {

// Baud digits of the settings text and the index each selects.
struct BaudText {
  const char* digits;
  uint8_t index;
};
// The indices are those of kBaudTable, which also has 75, 150 and 600; those rates are not
// accepted here, so "B600" is invalid. 115200 is written by its first five digits, as the status
// string shows it.
constexpr BaudText kBaudTexts[] = {
    {"300", 3},    {"1200", 5},   {"2400", 6},   {"4800", 7},   {"9600", 8},
    {"19200", 9},  {"38400", 10}, {"57600", 11}, {"11520", 12},
};


// Each item returns the text after it, or nullptr when it is invalid.
const char* ParseBaud(const char* p, LineSettings& line) {
  const char* start = p;
  while (IsDecimalDigit(static_cast<uint8_t>(*p))) {
    // Reached only on a sixth digit, so "115200" is refused while "11520" passes.
    if (p - start == 5) return nullptr;  // more than five digits
    ++p;
  }
  size_t length = static_cast<size_t>(p - start);
  for (const BaudText& baud : kBaudTexts) {
    if (std::strlen(baud.digits) == length && std::strncmp(baud.digits, start, length) == 0) {
      line.baud_index = baud.index;
      // A nonzero high_baud would take precedence over the index just chosen.
      line.high_baud = 0;
      return p;
    }
  }
  return nullptr;
}

const char* ParseItem(const char* p, LineSettings& line) {
  if (*p == 0) return nullptr;  // a "," must be followed by an item
  char letter = *p++;
  // May be the terminating NUL when the letter ends the text; no case accepts that, so p never
  // moves past the end.
  char value = *p;
  switch (letter) {
    case 'B': return ParseBaud(p, line);
    case 'C':
      if (value == '7') SetSettingsField(line, settings_bit::kDataBits, settings_bit::kSevenDataBits);
      else if (value == '8') SetSettingsField(line, settings_bit::kDataBits, settings_bit::kEightDataBits);
      else return nullptr;
      return p + 1;
    case 'S':
      if (value == '1') SetSettingsField(line, settings_bit::kStopBits, settings_bit::kOneStopBit);
      else if (value == '2') SetSettingsField(line, settings_bit::kStopBits, settings_bit::kTwoStopBitsField);
      else return nullptr;
      return p + 1;
    case 'P':
      if (value == 'N') {
        // Only the parity-enable bit is cleared, and the even bit keeps its value: settings 7Ch
        // become 6Ch, which the status string shows as "PNE".
        SetSettingsField(line, settings_bit::kParity, 0);
        ++p;
        if (*p == 'O' || *p == 'E') ++p;  // accepted and ignored
        return p;
      }
      if (value != 'Y') return nullptr;
      ++p;
      if (*p == 'O') SetSettingsField(line, settings_bit::kParity | settings_bit::kEvenParity, settings_bit::kParity);
      else if (*p == 'E')
        SetSettingsField(line, settings_bit::kParity | settings_bit::kEvenParity,
                 settings_bit::kParity | settings_bit::kEvenParity);
      else return nullptr;
      return p + 1;
    case 'X':
      if (value == 'N') {
        SetSettingsField(line, settings_bit::kXFlow, 0);
        line.hard_flow = 0;
      } else if (value == 'Y') {
        // hard_flow keeps its value here; FlowModeOf and the status string both test X flow first,
        // so X flow decides while its bit is set.
        SetSettingsField(line, settings_bit::kXFlow, settings_bit::kXFlow);
      } else if (value == 'H') {
        SetSettingsField(line, settings_bit::kXFlow, 0);
        line.hard_flow = 1;
      } else {
        return nullptr;
      }
      return p + 1;
    default: return nullptr;
  }
}

}  // namespace

// Every field has a fixed position, so s needs room for 21 bytes. A five-digit rate fills the baud
// field up to the C with no dash between them: index 9 gives "B19200C8-", index 8 gives
// "B9600-C8-".
void BuildStatusString(const LineSettings& line, char* s) {
  s[0] = 'B';
  if (line.high_baud != 0) {
    // As 115200 is shown: the rate's first five digits.
    char digits[12];
    std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(line.high_baud));
    // 230400 shows as "23040".
    for (int i = 0; i < 5; ++i) s[1 + i] = digits[i] ? digits[i] : '-';
  } else if (line.baud_index >= 1 && line.baud_index <= 12) {
    const char* name = kBaudTable[line.baud_index].name;
    int i = 0;
    for (; i < 5 && name[i] != 0; ++i) s[1 + i] = name[i];
    for (; i < 5; ++i) s[1 + i] = '-';  // a NUL shows as "-"
  }
  s[6] = 'C';
  // Bit 04h alone tells the two data-bit values apart, 0Ch for eight and 08h for seven. The stop
  // bits work the same way: 80h is set in C0h but not in 40h.
  s[7] = (line.settings & settings_bit::kEightBits) ? '8' : '7';
  s[8] = '-';
  s[9] = 'S';
  s[10] = (line.settings & settings_bit::kTwoStopBits) ? '2' : '1';
  s[11] = '-';
  s[12] = 'P';
  s[13] = (line.settings & settings_bit::kParity) ? 'Y' : 'N';
  s[14] = (line.settings & settings_bit::kEvenParity) ? 'E' : 'O';
  s[15] = '-';
  s[16] = 'X';
  s[17] = (line.settings & settings_bit::kXFlow) ? 'Y' : (line.hard_flow ? 'H' : 'N');
  s[18] = '\r';
  s[19] = '\n';
  s[20] = 0;
}

void BuildStatusString(LineSettingsWork& work) { BuildStatusString(work.working.line, work.status_string); }

// Items may come in any order, and a later one overrides an earlier one for the same field. An
// empty text is valid and changes nothing, while a trailing comma is invalid because ParseItem
// refuses an empty item.
bool ParseSettingsItems(const char* text, LineSettings& line) {
  LineSettings parsed = line;  // items already applied are undone on an invalid text
  const char* p = text;
  if (*p == 0) return true;
  while (true) {
    p = ParseItem(p, parsed);
    if (p == nullptr) return false;
    if (*p == 0) break;
    if (*p != ',') return false;
    ++p;
  }
  line = parsed;
  return true;
}

uint8_t ParseSettingsText(System& system, const char* text, SettingsTextMode mode, uint8_t port) {
  LineSettingsWork& work = system.line_work;
  // Taken before parsing so that kCheck can put the working line back after the parse has
  // overwritten it.
  work.saved = work.working.line;
  if (!ParseSettingsItems(text, work.working.line)) return 2;
  switch (mode) {
    case SettingsTextMode::kCheck: work.working.line = work.saved; break;
    case SettingsTextMode::kApplyToWorking: break;
    case SettingsTextMode::kApplyToPort:
      work.working.port = port;
      ApplySettings(system, port, work.working.line);
      BuildStatusString(work);
      StoreWorkingSettings(system, port);
      break;
  }
  return 0;
}

// Fields the text does not mention come from the working copy, not from each port's own stored
// settings, so both ports end up with identical stored lines. Nothing is applied to the ports
// here. The second parse starts from the same line as the check did and so gives the same result.
bool ApplySettingsTextToBothPorts(System& system, const char* text) {
  if (ParseSettingsText(system, text, SettingsTextMode::kCheck) != 0) return false;
  ParseSettingsText(system, text, SettingsTextMode::kApplyToWorking);
  StoreWorkingSettings(system, 0);
  StoreWorkingSettings(system, 1);
  return true;
}

// The low bit of port selects the entry, which keeps the index at 0 or 1.
void LoadWorkingSettings(System& system, uint8_t port) {
  system.line_work.working.line = system.serial.port[port & 1].stored;
  system.line_work.working.port = port;
}

void StoreWorkingSettings(System& system, uint8_t port) {
  system.serial.port[port & 1].stored = system.line_work.working.line;
}

}  // namespace peliotre
