#pragma once
// Readers of the start-up files ED12 (the 12-line editor's text) and HPRI
// (start-up options), fed one byte at a time by the character reader.
#include <cstdint>

#include "core/options.h"
#include "editors/twelve_line_text.h"

namespace peliotre {

struct System;

class Ed12Reader {
 public:
  explicit Ed12Reader(TwelveLineText& text) : text_(text) {}
  // false once the 12th line has ended: no more bytes are wanted.
  bool Feed(uint8_t byte);

 private:
  TwelveLineText& text_;
  int line_ = 0;
  int column_ = 0;
};

// Applies item R's settings text to both ports; false when it is invalid.
using SettingsTextApplier = bool (*)(System& system, const char* text);

class HpriReader {
 public:
  HpriReader(StartupOptions& startup, Options& options, System* system, SettingsTextApplier apply_settings)
      : startup_(startup), options_(options), system_(system), apply_settings_(apply_settings) {}
  void Feed(uint8_t byte);
  // The end of the file ends a value being collected as a CR would.
  void Finish();

 private:
  enum class State : uint8_t { kIdle, kLetter, kSkip, kCollect };
  void StartItem(uint8_t letter);
  void CollectByte(uint8_t byte);
  void CollectOneCharacter(uint8_t byte);
  void EndValue();
  char* Buffer();
  unsigned Capacity() const;

  StartupOptions& startup_;
  Options& options_;
  System* system_;
  SettingsTextApplier apply_settings_;
  State state_ = State::kIdle;
  uint8_t item_ = 0;
  unsigned length_ = 0;
  int menu_entry_ = 0;           // E: entry being collected (0..3)
  bool skip_rest_of_line_ = false;  // E: a cut line's rest up to its CR
  bool skip_line_feed_ = false;     // E: the LF before the next line
};

// Start-up steps 5 and 6: ED12, then HPRI, through the character reader.
void ReadStartupFiles(System& system, SettingsTextApplier apply_settings);

}  // namespace peliotre
