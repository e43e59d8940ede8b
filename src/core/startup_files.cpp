/*
 * Reads the two start-up files one byte at a time: ED12 into the twelve editor lines, HPRI into
 * options and start-up strings. ReadStartupFiles runs them one after the other through the same
 * CharacterReader callback, which passes each byte to the parser its context names. Both parsers
 * keep their place between bytes, so a line may arrive in pieces. HPRI needs a closing Finish,
 * because its last value may lack a CR.
 */
#include "core/startup_files.h"

#include <cstring>

#include "core/system.h"
#include "ui/character_reader.h"

namespace peliotre {
namespace {
constexpr uint8_t kCr = '\r';
constexpr uint8_t kLf = '\n';
}  // namespace

// Returns false once the last line has ended, and for further bytes after that. Characters beyond
// a line's capacity are dropped until its CR.
bool Ed12Reader::Feed(uint8_t byte) {
  if (line_ >= kTwelveLines) return false;
  if (byte == kCr) {
    text_.lines[line_][column_] = '\0';
    ++line_;
    column_ = 0;
    return line_ < kTwelveLines;
  }
  if (byte < 0x20) return true;  // LF and other control bytes are dropped
  if (column_ < kTwelveLineCapacity) {
    text_.lines[line_][column_++] = static_cast<char>(byte);
    // Ended after every character, so a last line without a CR is still a proper string.
    text_.lines[line_][column_] = '\0';
  }
  return true;
}

// The six letters here are the ones StartItem lets through to CollectByte, so the pointer is not
// null there; A, H and M go to CollectOneCharacter.
char* HpriReader::Buffer() {
  switch (item_) {
    case 'P': return startup_.program_prompt;
    case 'U': return startup_.upload_prompt;
    case 'B': return startup_.binary_prompt;
    case 'R': return startup_.line_settings;
    case 'D': return startup_.interpreter_path;
    case 'E': return startup_.dos_menu[menu_entry_];
    default: return nullptr;
  }
}

// Characters without the NUL. P, U and B stop at 19 although their buffers are larger, since those
// also hold names typed later.
unsigned HpriReader::Capacity() const {
  switch (item_) {
    case 'D': return sizeof(startup_.interpreter_path) - 1;
    case 'E': return sizeof(startup_.dos_menu[0]) - 1;
    default: return kStartupItemLength;
  }
}

// C, S, J and V act by their letter alone. The others wait in kSkip for the end of this line, as
// their value stands on the next one.
void HpriReader::StartItem(uint8_t letter) {
  state_ = State::kIdle;
  switch (letter) {
    case 'C': options_.start_in_line_editor = true; return;
    case 'S': options_.beep_off = true; return;
    case 'J': options_.lf_add = true; return;
    case 'V': options_.bright_background = true; return;
    case 'P': case 'U': case 'R': case 'E': case 'D': case 'B': case 'A': case 'H': case 'M':
      item_ = letter;
      menu_entry_ = 0;
      state_ = State::kSkip;
      return;
    default: return;  // L and every other byte, lower-case letters included
  }
}

void HpriReader::Feed(uint8_t byte) {
  switch (state_) {
    case State::kIdle:
      if (byte == '*') state_ = State::kLetter;
      return;
    case State::kLetter:
      StartItem(byte);
      return;
    case State::kSkip:
      if (byte == kLf) {
        state_ = State::kCollect;
        length_ = 0;
        skip_rest_of_line_ = skip_line_feed_ = false;
      }
      return;
    case State::kCollect:
      if (item_ == 'A' || item_ == 'H' || item_ == 'M')
        CollectOneCharacter(byte);
      else
        CollectByte(byte);
      return;
  }
}

// One byte is the whole value, and the state is idle again at once; M's byte is read but not
// stored.
void HpriReader::CollectOneCharacter(uint8_t byte) {
  state_ = State::kIdle;
  if (byte == kCr) return;  // an empty value line keeps what was there
  if (item_ == 'A') options_.terminal_colour = byte;
  if (item_ == 'H') options_.pacing_factor = byte;
}

void HpriReader::CollectByte(uint8_t byte) {
  // After a DOS menu entry's CR, the LF of the same line end would otherwise become the first
  // character of the next entry.
  if (skip_line_feed_) {
    skip_line_feed_ = false;
    if (byte == kLf) return;
  }
  if (skip_rest_of_line_) {
    if (byte == kCr) {
      skip_rest_of_line_ = false;
      EndValue();
    }
    return;
  }
  char* buffer = Buffer();
  if (byte == kCr) {
    // An empty line writes nothing, so the buffer keeps its default.
    if (length_ > 0) buffer[length_] = '\0';
    EndValue();
    return;
  }
  buffer[length_++] = static_cast<char>(byte);
  // The cut comes with the character that fills the buffer, not with the one after: a P value ends
  // at its 19th character, a menu entry at its 39th.
  if (length_ == Capacity()) {
    buffer[length_] = '\0';
    // The DOS menu's entries are whole lines; other items stop at the cut.
    if (item_ == 'E')
      skip_rest_of_line_ = true;
    else
      EndValue();
  }
}

void HpriReader::EndValue() {
  length_ = 0;
  if (item_ == 'E') {
    if (skip_rest_of_line_) return;  // the entry ends at the line's CR
    // Entries 0 to 3 follow each other without a new "*E"; after the fourth the reader goes back
    // to looking for '*'.
    if (++menu_entry_ < 4) {
      skip_line_feed_ = true;
      return;
    }
  }
  // For R the buffer is only a passage: the text is applied as soon as its line is complete, then
  // cleared.
  if (item_ == 'R') {
    if (startup_.line_settings[0] != '\0' && apply_settings_ && system_)
      apply_settings_(*system_, startup_.line_settings);
    startup_.line_settings[0] = '\0';
  }
  state_ = State::kIdle;
}

// Supplies the CR that a file ending in mid-value lacks. With no characters collected there is
// nothing to end, and the one-character items are never left half read.
void HpriReader::Finish() {
  if (state_ != State::kCollect) return;
  if (item_ == 'A' || item_ == 'H' || item_ == 'M') return;
  if (skip_rest_of_line_ || length_ > 0) {
    skip_rest_of_line_ = false;
    Feed(kCr);
  }
}

namespace {

// Exactly one pointer is set; FeedStartupFile tests ed12 first and otherwise uses hpri unchecked.
struct StartupFileContext {
  Ed12Reader* ed12 = nullptr;
  HpriReader* hpri = nullptr;
};

bool FeedStartupFile(System&, uint8_t byte, void* context) {
  auto* files = static_cast<StartupFileContext*>(context);
  if (files->ed12) return files->ed12->Feed(byte);
  files->hpri->Feed(byte);
  return true;
}

void ReadOneStartupFile(System& system, const char* name, StartupFileContext& context) {
  if (system.slots.OpenRegularFile(slot::kReader, name) != 0) return;  // a missing file (or a FIFO, a device) is skipped silently
  CharacterReader reader;
  reader.on_byte = FeedStartupFile;
  reader.context = &context;
  RunCharacterReader(system, reader);
}

}  // namespace

// load_purpose tells which file is being read and must return to 0, its value for an upload, when
// both are done.
void ReadStartupFiles(System& system, SettingsTextApplier apply_settings) {
  system.options.load_purpose = 1;
  Ed12Reader ed12(system.twelve_lines);
  StartupFileContext ed12_context{&ed12, nullptr};
  ReadOneStartupFile(system, "ED12", ed12_context);

  system.options.load_purpose = 2;
  HpriReader hpri(system.startup, system.options, &system, apply_settings);
  StartupFileContext hpri_context{nullptr, &hpri};
  ReadOneStartupFile(system, "HPRI", hpri_context);
  hpri.Finish();
  system.options.load_purpose = 0;
}

}  // namespace peliotre
