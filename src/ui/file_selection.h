#pragma once
// The file selection's record: the chosen name, the typed pattern and the list's matches.
#include <cstdint>
#include "platform/dos_files.h"

namespace peliotre {

enum class FilePurpose : uint8_t {
  kProgramStart,    // command C: default item P, ".PRG" added to a pattern
  kTextUpload,      // command A: default item U; T types the file instead
  kBinaryUpload,    // command M: default item B
  kBinaryDownload,  // command L: no default, no wildcards
  kLogFile,         // command B: no default, no wildcards; empty closes the log
};

inline constexpr unsigned kFileNameCapacity = 58;
inline constexpr unsigned kMatchCapacity = 70;
// A list entry holds a whole name; the list box shows its first
// kMatchNameShown characters.
inline constexpr unsigned kMatchNameCapacity = kFileNameCapacity;
inline constexpr unsigned kMatchNameShown = 30;
inline constexpr unsigned kVisibleRowsMax = 20;

struct FileSelection {
  // The name entered or chosen: after a choice, the directory part of the
  // typed pattern followed by the chosen file name.
  char name[kFileNameCapacity + 1] = "";
  uint8_t name_length = 0;
  char pattern[kFileNameCapacity + 1] = "";  // the last accepted typed name
  char matches[kMatchCapacity][kMatchNameCapacity + 1] = {};
  uint8_t match_count = 0;
  uint8_t visible_count = 0;
  uint8_t first_visible = 0;
  uint8_t highlight = 1;  // remembered row
  bool search_finished = false;
  bool buffer_shifted = false;
  bool keep_list = false;     // the next text-upload prompt shows this list again
  bool display_mode = false;  // the chosen file is typed on screen, not sent
  bool chosen_from_list = false;
  FilePurpose purpose = FilePurpose::kTextUpload;
  FindRecord search;
};

struct FilePromptResult {
  uint8_t key = 0;     // the terminating key; ESC cancels
  uint8_t length = 0;  // 0: cancelled or empty; the name is in system.file_selection.name
};

}  // namespace peliotre
